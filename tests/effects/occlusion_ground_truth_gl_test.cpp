// The occlusion effect rendered against the simulated room: virtual pixels truly behind real
// surfaces give way to the camera image, virtual pixels in front stay, judged by the world's
// ground truth. Also the sizes of the occlusion map chain on the GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "effects/ar_test_scene.hpp"
#include "effects/occlusion_judge.hpp"
#include "engine/rendering/render_texture.hpp"
#include "shared/occlusion_image_effect.hpp"
#include "shared/occlusion_image_effect_factory.hpp"

namespace kelvaron::testing {
namespace {

class OcclusionGroundTruthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }

  // Builds the occlusion demo's machinery in `scene`.
  static OcclusionImageEffect& AddOcclusion(ArTestScene& scene, bool blur = true) {
    return *evaluation::AddOcclusionEffect(scene, blur);
  }

  // Virtual objects around the table, some under or behind it, one sunk into the floor, some in
  // the open.
  static std::vector<Renderer*> AddVirtualObjects(ArTestScene& scene) {
    const Color colour(0.1f, 0.2f, 1.0f, 1.0f);
    return {
        scene.AddPrimitive("Cube", {0.3f, 0.5f, 3.0f}, {0.6f, 1.0f, 0.3f}, colour),
        scene.AddPrimitive("Sphere", {0.3f, 0.25f, 2.3f}, Vec3(0.5f), colour),
        scene.AddPrimitive("Cube", {-0.55f, 0.0f, 1.4f}, Vec3(0.45f), colour,
                           math::LookRotation(Vec3(1, 0, 1))),
        scene.AddPrimitive("Cube", {-0.45f, 1.15f, 1.2f}, Vec3(0.25f), colour),
        scene.AddPrimitive("Sphere", {0.75f, 1.2f, 1.6f}, Vec3(0.3f), colour),
        scene.AddPrimitive("Cube", {-0.9f, 0.15f, 0.75f}, Vec3(0.3f), colour),
    };
  }
};

// Under the ideal sensor the effect is judged at its own bounds. Under the phone profile the depth
// it reads is wrong in the ways a phone's is: near silhouettes by 1.5 pixels of bleeding (about
// 3 % of the judged pixels here), by a few centimetres of noise within 3 m, and on the room's bare
// walls by dropout, where there is no depth and the virtual object shows even behind the wall
// (up to a fifth of the pixels behind real surfaces in these views; measured 80 % hidden at worst,
// 96 % shown). The bounds: 75 % of the pixels behind real surfaces hidden, 95 % in front shown.
TEST_F(OcclusionGroundTruthTest, VirtualPixelsBehindRealSurfacesAreHiddenAndOthersShown) {
  struct Bounds {
    const char* sensor;
    double hidden, shown;
  };
  for (const Bounds bounds : {Bounds{"ideal", 0.97, 0.99}, Bounds{"phone", 0.75, 0.95}}) {
  SCOPED_TRACE(bounds.sensor);
  struct View {
    ScreenOrientation orientation;
    Vec2i screen;
    Vec3 position, lookAt;
  };
  for (const View& view : {
           View{ScreenOrientation::Portrait, {270, 585}, {0.0f, 1.45f, -0.9f}, {0.2f, 0.7f, 2.5f}},
           View{ScreenOrientation::Portrait, {270, 585}, {-0.9f, 1.3f, 0.2f}, {0.4f, 0.4f, 2.4f}},
           View{ScreenOrientation::LandscapeLeft,
                {585, 270},
                {1.2f, 1.4f, 0.0f},
                {-0.2f, 0.4f, 2.4f}},
       }) {
    SCOPED_TRACE(::testing::Message() << ToString(view.orientation) << " from " << view.position.x
                                      << ", " << view.position.y << ", " << view.position.z);
    ArTestScene scene(view.screen, view.orientation, "room", bounds.sensor);
    ASSERT_TRUE(scene.runtime) << scene.error;
    OcclusionImageEffect& effect = AddOcclusion(scene);
    const auto objects = AddVirtualObjects(scene);
    scene.runtime->SetCameraPose({view.position, math::LookRotation(view.lookAt - view.position)});
    scene.runtime->Update(1.0 / 30.0);
    scene.runtime->Update(1.0 / 30.0);  // a still frame: the phone's depth lags by one
    LogCapture log;
    const OcclusionTally t = JudgeOcclusion(scene, effect, objects);
    EXPECT_EQ(log.Count(LogLevel::Error), 0)
        << (log.Entries().empty() ? "" : log.Entries()[0].message);
    ASSERT_GT(t.behind, 500) << "the view must put virtual objects behind real ones";
    ASSERT_GT(t.front, 500);
    EXPECT_GE(t.behindHidden, bounds.hidden * t.behind) << "of " << t.behind << " pixels behind";
    EXPECT_GE(t.frontShown, bounds.shown * t.front) << "of " << t.front << " pixels in front";
    RecordProperty(std::string(bounds.sensor) + "HiddenPercent",
                   std::to_string(100.0 * t.behindHidden / t.behind));
    RecordProperty(std::string(bounds.sensor) + "ShownPercent",
                   std::to_string(100.0 * t.frontShown / t.front));
  }
  }
}

// Reduced (the default), the blurred map is a quarter of the camera's size; asked for full size,
// the camera's size over the downsample. The blur's radius is published in the same units either
// way.
TEST_F(OcclusionGroundTruthTest, BlurredMapIsReducedUnlessFullSizeIsAsked) {
  struct Case {
    bool fullSize;
    Vec2i blurred;
  };
  for (const Case c : {Case{false, {270, 585}}, Case{true, {540, 1170}}}) {
    SCOPED_TRACE(c.fullSize ? "full size" : "reduced");
    ArTestScene scene({1080, 2340}, ScreenOrientation::Portrait);
    ASSERT_TRUE(scene.runtime) << scene.error;
    AddOcclusion(scene).FullSizeOcclusionMap = c.fullSize;
    scene.Render();
    auto& globals = scene.Device().Globals();
    Texture* blurred = globals.GetTexture(PropertyToId("_OcclusionMapBlurred"));
    ASSERT_NE(blurred, nullptr);
    EXPECT_EQ(blurred->Width(), c.blurred.x);
    EXPECT_EQ(blurred->Height(), c.blurred.y);
    EXPECT_FLOAT_EQ(globals.GetFloat(PropertyToId("_BlurSize")).value_or(0), 10.0f);
  }
}

TEST_F(OcclusionGroundTruthTest, WithoutBlurTheFullSizeMapIsPublished) {
  ArTestScene scene({270, 585}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  AddOcclusion(scene, false);
  scene.Render();
  Texture* map = scene.Device().Globals().GetTexture(PropertyToId("_OcclusionMapBlurred"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Width(), 270);
  EXPECT_EQ(map->Height(), 585);
}

TEST_F(OcclusionGroundTruthTest, AMissingShaderGivesAClearErrorAndTheMagentaFallback) {
  ArTestScene scene({96, 208}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  LogCapture log;
  SceneObject* object = scene.engine.CreateObject("Occlusion");
  object->SetActive(false);
  object->AddComponent<OcclusionImageEffectFactory>()->OcclusionShader =
      Shader::Find("shaders/no_such_occlusion.glsl");
  object->SetActive(true);
  EXPECT_TRUE(log.Contains("no_such_occlusion.glsl"));
  EXPECT_TRUE(log.Contains("has no occlusion shader"));
  const Image8 image = scene.Render();
  for (auto [x, y] : {std::pair{5, 5}, std::pair{48, 104}, std::pair{90, 200}}) {
    EXPECT_EQ(image.At(x, y, 0), 255);
    EXPECT_EQ(image.At(x, y, 1), 0);
    EXPECT_EQ(image.At(x, y, 2), 255);
  }
}

}  // namespace
}  // namespace kelvaron::testing
