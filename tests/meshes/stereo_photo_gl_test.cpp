// The stereo photo: the orbit's size and plane, and captures over the simulated room judged against
// its true surfaces, in portrait and landscape: the orbit aims at the true surface under the screen
// centre, the UI is hidden only for the capture, the photo reuses its colour copy, and nothing of
// the capture (hidden UI, render target, snapshot) outlives it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "backends/vimbra/background/demo_ar_background_renderer.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/rendering/texture.hpp"
#include "core/log.hpp"
#include "depth/depth_source.hpp"
#include "interaction/ar_physics_scene.hpp"
#include "meshes/stereo_photo_generator.hpp"
#include "support/rendered_judge_check.hpp"

namespace kelvaron::testing {
namespace {

using Photo = StereoPhotoGenerator;

TEST(StereoPhotoOrbit, LeanAndRadiusGrowSmoothlyWithTheDistanceToTheTarget) {
  struct Case {
    float distance, lean, radius;
  };
  for (const Case& c : {Case{0.0f, 0.05f, 0.0017f}, Case{-1.0f, 0.05f, 0.0017f},
                        Case{2.0f, 0.125f, 0.02585f}, Case{4.0f, 0.2f, 0.05f},
                        Case{9.0f, 0.2f, 0.05f}}) {
    const Photo::OrbitSize s = Photo::OrbitSizeForDistance(c.distance);
    EXPECT_NEAR(s.lean, c.lean, 1e-6f) << c.distance;
    EXPECT_NEAR(s.radius, c.radius, 1e-6f) << c.distance;
  }
}

TEST(StereoPhotoOrbit, PlaneAxesArePerpendicularToTheViewAndTheOrbitRepeats) {
  struct Case {
    Vec3 direction, axis;
  };
  for (const Case& c : {Case{{0, 0, 1}, {1, 1, 0}}, Case{{1, 0, 0}, {0, 1, 1}},
                        Case{{0, -1, 0}, {1, 0, 1}}, Case{{0.6f, 0, 0.8f}, {1, 1, -0.75f}}}) {
    const std::optional<Vec3> a = Photo::PerpendicularAxis(c.direction);
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(glm::length(*a - c.axis), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(*a, c.direction), 0.0f, 1e-6f);
  }
  EXPECT_FALSE(Photo::PerpendicularAxis(Vec3(0.0f)).has_value());
  EXPECT_FALSE(Photo::PerpendicularAxis(Vec3(1e-7f, 0, -1e-7f)).has_value());

  const Vec3 a(1, 0, 0), b(0, 1, 0);
  const double period = 2.0 * std::numbers::pi / Photo::_cameraRotationSpeed;
  EXPECT_NEAR(period, 1.2566, 1e-4);
  for (double t : {0.0, 0.3, 1.1}) {
    const Vec3 now = Photo::OrbitOffset(a, b, 0.05f, t);
    EXPECT_NEAR(glm::length(now), 0.05f, 1e-6f);
    EXPECT_NEAR(glm::length(now - Photo::OrbitOffset(a, b, 0.05f, t + period)), 0.0f, 1e-5f);
    EXPECT_GT(glm::length(now - Photo::OrbitOffset(a, b, 0.05f, t + period / 2)), 0.099f);
  }
}

class StereoPhotoTest : public ::testing::TestWithParam<OrientedScreen> {
 protected:
  virtual std::string Sensor() const { return "ideal"; }
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
    scene = std::make_unique<ArPhysicsScene>(GetParam().size, GetParam().orientation, "room",
                                             Sensor());
    ASSERT_TRUE(scene->runtime) << scene->error;
    Engine& engine = scene->engine;
    SceneObject* background = engine.CreateObject("Photo Background Camera");
    background->AddComponent<Camera>()->Depth = -5;
    background->AddComponent<DemoARBackgroundRenderer>();
    photoCamera = engine.CreateObject("StereoPhotoCamera")->AddComponent<Camera>();
    photoCamera->Depth = 5;
    ui = engine.CreateObject("Canvas");
    carousel = engine.CreateObject("Carousel UI");
    SceneObject* object = engine.CreateObject("Stereo Photo");
    object->SetActive(false);
    object->AddComponent<MeshFilter>();
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(
        std::make_shared<Material>(Shader::Find("Kelvaron/StereoPhoto")));
    photo = object->AddComponent<StereoPhotoGenerator>();
    photo->StereoPhotoCamera = photoCamera;
    object->SetActive(true);
  }
  // Captures from `from` looking at `at`: the capture's first frame and the one that finishes it.
  void Capture(Vec3 from, Vec3 at) {
    scene->View(from, at);
    scene->Step(4);
    photo->CaptureStereoPhoto();
    EXPECT_FALSE(ui->ActiveSelf());
    EXPECT_FALSE(carousel->ActiveSelf());
    scene->Step();
  }
  Renderer* PhotoRenderer() { return photo->GetComponent<MeshRenderer>(); }

  std::unique_ptr<ArPhysicsScene> scene;
  Camera* photoCamera = nullptr;
  SceneObject* ui = nullptr;
  SceneObject* carousel = nullptr;
  StereoPhotoGenerator* photo = nullptr;
};

TEST_P(StereoPhotoTest, CaptureOrbitsAboutTheTrueSurfaceUnderTheScreenCentre) {
  scene->Step(2);
  EXPECT_FALSE(photoCamera->Enabled()) << "preview keeps the orbit camera off";
  const Vec2i screen = GetParam().size;
  scene->View({1.0f, 1.4f, 0.0f}, {1.4f, 0.0f, 1.1f});  // the open floor
  scene->Step(4);
  const auto truth = scene->Frame().TrueSurfaceAtScreenPixel(screen.x / 2, screen.y / 2);
  ASSERT_TRUE(truth.hit);
  RenderTexture* before = scene->Device().ActiveRenderTarget();
  photo->CaptureStereoPhoto();
  scene->Step();

  EXPECT_TRUE(ui->ActiveSelf());
  EXPECT_TRUE(carousel->ActiveSelf());
  EXPECT_EQ(scene->Device().ActiveRenderTarget(), before);
  ASSERT_TRUE(photo->PhotoMode());
  // On the true surface: the room's surface along the camera's ray through the target (the
  // target belongs to the depth pixel under the centre, which at grazing angles spans centimetres).
  EXPECT_LT(glm::distance(photo->Target(), truth.point), 0.1f);
  const Vec4 clip = scene->camera->ViewProjectionMatrix() * Vec4(photo->Target(), 1.0f);
  const Vec2 uv = (Vec2(clip) / clip.w + 1.0f) * 0.5f;
  const auto along = scene->Frame().TrueSurfaceAtScreenUv(uv);
  ASSERT_TRUE(along.hit);
  EXPECT_LT(glm::distance(photo->Target(), along.point), 0.02f);
  const Photo::OrbitSize size = Photo::OrbitSizeForDistance(truth.distance);
  EXPECT_NEAR(photo->OrbitRadius(), size.radius, 0.001f);
  const Vec3 toTarget = glm::normalize(photo->Target() - photo->OrbitCentre());
  EXPECT_NEAR(glm::dot(photo->OrbitAxisA(), toTarget), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(photo->OrbitAxisB(), toTarget), 0.0f, 1e-4f);
  EXPECT_TRUE(photoCamera->Enabled());

  scene->Step(3);  // the photo shows, and the orbit camera circles the centre looking at the target
  EXPECT_TRUE(PhotoRenderer()->Enabled());
  const Transform& orbit = photoCamera->GetTransform();
  EXPECT_NEAR(glm::distance(orbit.Position(), photo->OrbitCentre()), photo->OrbitRadius(), 1e-4f);
  EXPECT_GT(glm::dot(orbit.Forward(), glm::normalize(photo->Target() - orbit.Position())), 0.9999f);

  // The orbit camera's view of the photo shows the room (not the clear colour) where the capture
  // saw it.
  const Image8 image = scene->Device().ReadScreen();
  int lit = 0, total = 0;
  for (int y = image.height / 4; y < 3 * image.height / 4; y += 7)
    for (int x = image.width / 4; x < 3 * image.width / 4; x += 7, ++total)
      lit += image.At(x, y, 0) + image.At(x, y, 1) + image.At(x, y, 2) > 60;
  EXPECT_GT(lit, total * 8 / 10);
}

TEST_P(StereoPhotoTest, SecondCaptureReusesTheColourCopyAndPreviewFreesTheSnapshot) {
  Capture({0.0f, 1.45f, -0.9f}, {0.2f, 0.7f, 2.5f});
  ASSERT_TRUE(photo->ColorSnapshot());
  const Texture2D* colour = photo->ColorSnapshot().get();
  const Vec3 firstTarget = photo->Target();
  scene->Step(2);
  Capture({0.6f, 1.3f, -0.4f}, {-0.4f, 0.5f, 2.0f});
  EXPECT_EQ(photo->ColorSnapshot().get(), colour);
  EXPECT_GT(glm::distance(photo->Target(), firstTarget), 0.1f) << "aims at the new view";
  ASSERT_TRUE(photo->DepthSnapshot());

  photo->UnfreezeToPreviewMode();
  scene->Step();
  EXPECT_FALSE(photo->PhotoMode());
  EXPECT_FALSE(photo->DepthSnapshot());
  EXPECT_FALSE(photoCamera->Enabled());
  EXPECT_FALSE(PhotoRenderer()->Enabled());
}

TEST_P(StereoPhotoTest, NoDepthInViewAimsAheadAndDestroyingMidCaptureRestoresTheUi) {
  // Five centimetres from the wall: closer than the sensor sees, so nothing in view has depth.
  const Vec3 from(1.2f, 2.2f, 5.45f);
  scene->View(from, from + Vec3(0, 0, 1));
  scene->Step(4);
  photo->CaptureStereoPhoto();
  scene->Step();
  ASSERT_TRUE(photo->PhotoMode());
  const Vec3 target = photo->Target();
  EXPECT_TRUE(std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.z));
  EXPECT_NEAR(glm::distance(target, scene->Frame().CameraPose().position), 1.0f, 0.05f);
  EXPECT_TRUE(std::isfinite(photo->OrbitAxisA().x) && std::isfinite(photo->OrbitAxisB().y));

  photo->CaptureStereoPhoto();  // hides the UI, then the object goes before the capture finishes
  EXPECT_FALSE(ui->ActiveSelf());
  scene->engine.Destroy(&photo->GetObject());
  scene->Step(2);
  EXPECT_TRUE(ui->ActiveSelf());
  EXPECT_TRUE(carousel->ActiveSelf());
}

// Where the photo's depth has holes or steps the grid does not bridge (the table's edges against
// the floor and wall behind), the photo shows what the capture saw there, never the orbit camera's
// clear colour.
TEST_P(StereoPhotoTest, HolesShowThePhotoNotTheClearColour) {
  photoCamera->ClearFlags = CameraClearFlags::SolidColor;
  photoCamera->BackgroundColor = Color(1, 0, 1, 1);
  Capture({0.0f, 1.45f, -0.9f}, {0.2f, 0.7f, 2.5f});
  scene->Step(3);
  ASSERT_TRUE(photo->PhotoMode());
  const Image8 image = scene->Device().ReadScreen();
  int clear = 0, total = 0;
  for (int y = image.height / 20; y < image.height * 19 / 20; y += 3)
    for (int x = image.width / 20; x < image.width * 19 / 20; x += 3, ++total)
      clear += image.At(x, y, 0) > 240 && image.At(x, y, 1) < 15 && image.At(x, y, 2) > 240;
  EXPECT_EQ(clear, 0) << "of " << total << " pixels";
}

// The demo's scene through its rendered judge, halfway along the room's camera path: the orbit's
// target on the true surface under the centre and no clear colour left, under each profile.
TEST(StereoPhotoJudge, DemoCapturePassesItsRenderedJudge) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  for (const char* sensor : {"ideal", "phone"}) {
    SCOPED_TRACE(sensor);
    ExpectRenderedJudgeHolds("stereo_photo", sensor);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, StereoPhotoTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return ScreenName(info.param); });

// With the phone's sensor, a dark television has no depth: a capture whose screen centre falls on
// it still orbits about a point as far away as the screen truly is (taken from the depth around
// it), without a warning, rather than about a point a metre ahead.
class StereoPhotoOnPhoneTest : public StereoPhotoTest {
 protected:
  std::string Sensor() const override { return "phone"; }
};

TEST_P(StereoPhotoOnPhoneTest, AHoleAtTheCentreAimsAtTheDepthAroundIt) {
  LogCapture log;
  const Vec2i screen = GetParam().size;
  Capture({-0.6f, 1.35f, 3.2f}, {-0.6f, 1.35f, 5.46f});
  const auto truth = scene->Frame().TrueSurfaceAtScreenPixel(screen.x / 2, screen.y / 2);
  ASSERT_TRUE(truth.hit);
  ASSERT_FALSE(std::isfinite(DepthSource::GetVertexInWorldSpaceFromScreenXY(
                   screen.x / 2, screen.y / 2, &DepthSource::DepthArray())
                                 .x))
      << "the television gives no depth";
  ASSERT_TRUE(photo->PhotoMode());
  const float distance = glm::distance(photo->Target(), scene->Frame().CameraPose().position);
  EXPECT_NEAR(distance, truth.distance, 0.1f * truth.distance);
  EXPECT_NEAR(photo->OrbitRadius(), Photo::OrbitSizeForDistance(truth.distance).radius, 0.005f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0) << log.Messages(LogLevel::Warning)[0];
}

INSTANTIATE_TEST_SUITE_P(Screens, StereoPhotoOnPhoneTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return ScreenName(info.param); });

}  // namespace
}  // namespace kelvaron::testing
