// The stereo photo: the orbit's sizes and plane, and a capture in the simulated room (its target
// on the true surface, the orbit on its circle, the UI back after the capture, the colour texture
// reused).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/shader.hpp"
#include "interaction/ar_physics_scene.hpp"
#include "meshes/stereo_photo_generator.hpp"

namespace kelvaron::testing {
namespace {

// Distances at or beyond the ends of the range clamp: -1 gives the same lean and radius as 0, and
// 9 the same as 4.
TEST(StereoPhotoOrbitTest, SizesFollowTheTargetDistance) {
  struct Case {
    float distance, lean, radius;
  };
  // At 2, halfway between 0 and 4, both values sit at their midpoints: (0.05 + 0.2) / 2 = 0.125
  // and (0.0017 + 0.05) / 2 = 0.02585.
  for (const Case& c : {Case{0.0f, 0.05f, 0.0017f}, Case{-1.0f, 0.05f, 0.0017f},
                        Case{4.0f, 0.2f, 0.05f}, Case{9.0f, 0.2f, 0.05f},
                        Case{2.0f, 0.125f, 0.02585f}}) {
    const Vec2 sizes = StereoPhotoGenerator::LeanAndRadius(c.distance);
    EXPECT_NEAR(sizes.x, c.lean, 1e-6f) << c.distance;
    EXPECT_NEAR(sizes.y, c.radius, 1e-6f) << c.distance;
  }
}

TEST(StereoPhotoOrbitTest, PlaneAxesArePerpendicularToTheView) {
  // Neither start value is a unit vector, so axes left unwritten by the first call would fail the
  // checks below.
  Vec3 a(9.0f), b(9.0f);
  ASSERT_TRUE(StereoPhotoGenerator::OrbitPlane(Vec3(0, 0, 1), a, b));
  EXPECT_NEAR(glm::distance(a, Vec3(std::sqrt(0.5f), std::sqrt(0.5f), 0)), 0.0f, 1e-6f);
  ASSERT_TRUE(StereoPhotoGenerator::OrbitPlane(Vec3(1, 0, 0), a, b));
  EXPECT_NEAR(glm::distance(a, glm::normalize(Vec3(0, 1, 1))), 0.0f, 1e-6f);
  const Vec3 d = glm::normalize(Vec3(0.3f, -0.5f, 0.8f));
  ASSERT_TRUE(StereoPhotoGenerator::OrbitPlane(d, a, b));
  EXPECT_NEAR(glm::dot(a, d), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(b, d), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(a, b), 0.0f, 1e-5f);
  // A zero direction has no perpendicular plane, so the call returns false and must leave the
  // outputs alone; `a` keeps its unit length from the call with `d`.
  EXPECT_FALSE(StereoPhotoGenerator::OrbitPlane(Vec3(0.0f), a, b));
  EXPECT_NEAR(glm::length(a), 1.0f, 1e-5f) << "the previous axes stay";
}

class StereoPhotoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

TEST_F(StereoPhotoTest, CaptureFreezesTheViewAndOrbitsAboutTheTrueSurface) {
  ArPhysicsScene scene({270, 585}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  SceneObject* canvas = scene.engine.CreateObject("Canvas");
  SceneObject* photoCamera = scene.engine.CreateObject("Stereo Photo Camera");
  auto* orbitCamera = photoCamera->AddComponent<Camera>();
  SceneObject* object = scene.engine.CreateObject("Stereo Photo");
  // Assembled while inactive, so the generator first becomes active with its filter, renderer and
  // orbit camera already in place.
  object->SetActive(false);
  object->AddComponent<MeshFilter>();
  object->AddComponent<MeshRenderer>()->SetSharedMaterial(
      std::make_shared<Material>(Shader::Find("Kelvaron/StereoPhoto")));
  auto* photo = object->AddComponent<StereoPhotoGenerator>();
  photo->StereoPhotoCamera = orbitCamera;
  object->SetActive(true);
  scene.View({0.0f, 1.45f, -0.9f}, {0.2f, 0.7f, 2.5f});
  scene.Step(4);
  EXPECT_FALSE(orbitCamera->Enabled());
  photo->CaptureStereoPhoto();
  // Checked before any step: the canvas is hidden within the capture call itself, and the two
  // frames that follow must bring it back.
  EXPECT_FALSE(canvas->ActiveSelf()) << "the UI stays out of the photo";
  scene.Step(2);
  EXPECT_TRUE(canvas->ActiveSelf());
  ASSERT_TRUE(photo->Frozen());
  EXPECT_TRUE(orbitCamera->Enabled());
  const vimbra::SurfaceSample truth = scene.Frame().TrueSurfaceAtScreenUv(Vec2(0.5f, 0.5f));
  EXPECT_LT(glm::distance(photo->TargetPosition(), truth.point), 0.02f);
  const auto colours = photo->ColorTexture();
  ASSERT_TRUE(colours);
  // The orbit runs on its circle about the centre, in the plane across the view.
  const Vec3 d = glm::normalize(photo->TargetPosition() - photo->OrbitCentre());
  // Each step samples another moment of the orbit. A fixed distance from the centre alone would
  // allow a whole sphere; the zero dot product with `d` narrows that to one circle.
  for (int i = 0; i < 5; ++i) {
    scene.Step();
    const Vec3 offset = orbitCamera->GetTransform().Position() - photo->OrbitCentre();
    EXPECT_NEAR(glm::length(offset), photo->OrbitRadius(), 1e-4f);
    EXPECT_NEAR(glm::dot(offset, d), 0.0f, 1e-4f);
  }
  // The radius grows by 0.0483 over 4 metres, about 12 mm per metre on average, so the 2 cm
  // allowed for the target shifts it by well under the 2 mm tolerance.
  const Vec2 sizes =
      StereoPhotoGenerator::LeanAndRadius(glm::distance(truth.point, scene.camera->GetTransform().Position()));
  EXPECT_NEAR(photo->OrbitRadius(), sizes.y, 2e-3f) << "sized by the target's distance";
  // A second capture reuses the colour texture; the preview frees the depth snapshot.
  photo->CaptureStereoPhoto();
  scene.Step(2);
  // Compares identity, not content: a new texture holding the same picture would fail.
  EXPECT_EQ(photo->ColorTexture(), colours);
  photo->UnfreezeToPreviewMode();
  scene.Step();
  EXPECT_FALSE(photo->Frozen());
  EXPECT_FALSE(orbitCamera->Enabled());
  EXPECT_FALSE(object->GetComponent<MeshRenderer>()->Enabled());
  // Destroyed in the middle of a capture, it leaves the UI shown.
  photo->CaptureStereoPhoto();
  // No step runs between the capture call and this one, so the capture is still unfinished.
  // `photo` must not be used from here on; only the canvas is checked.
  scene.engine.Destroy(object);
  scene.Step();
  EXPECT_TRUE(canvas->ActiveSelf());
}

}  // namespace
}  // namespace kelvaron::testing
