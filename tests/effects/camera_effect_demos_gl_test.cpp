// Each camera-effect demo loads without errors on the AR camera and, when the carousel leaves it,
// leaves that camera exactly as it found it: settings, target, components, command buffers.
#include <gtest/gtest.h>

#include <string>

#include "core/log.hpp"
#include "effects/depth_effects_judge.hpp"
#include "engine/rendering/render_settings.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron::testing {
namespace {

struct CameraState {
  int depthTextureMode;
  bool allowHdr;
  RenderTexture* target;
  std::size_t components;
  int commandBuffers;
  int antiAliasing;
  bool operator==(const CameraState&) const = default;
};

CameraState StateOf(const Camera& camera) {
  return {camera.DepthTextureMode, camera.AllowHdr, camera.TargetTexture(),
          camera.GetObject().Components().size(), camera.CommandBufferCount(),
          RenderSettings::AntiAliasing()};
}

class CameraEffectDemosTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

TEST_P(CameraEffectDemosTest, LeavingTheDemoLeavesTheCameraAsItWas) {
  ArTestScene scene({96, 208}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  CurrentRuntime current(scene);
  LogCapture log;
  scene.camera->AllowHdr = true;  // something for an effect to change
  DepthSource::Initialized();     // the depth hub joins the camera for good, as in the app
  scene.Render();
  const CameraState before = StateOf(*scene.camera);
  Scene* demo = nullptr;
  ASSERT_EQ(scene.engine.LoadScene(GetParam(), &demo), "");
  scene.Render(4);
  // The snow draws in the world and changes nothing on the camera.
  if (std::string(GetParam()) != "snow")
    EXPECT_NE(StateOf(*scene.camera), before) << "the demo works on the camera";
  scene.engine.UnloadSceneAsync(demo);
  scene.Render(2);
  EXPECT_EQ(StateOf(*scene.camera), before);
  EXPECT_EQ(log.Count(LogLevel::Error), 0)
      << (log.Count(LogLevel::Error) ? log.Messages(LogLevel::Error).front() : "");
}

INSTANTIATE_TEST_SUITE_P(Demos, CameraEffectDemosTest,
                         ::testing::Values("depth_of_field", "mipmap_blur", "point_lights",
                                           "sunbeam", "snow"));

}  // namespace
}  // namespace kelvaron::testing
