// The demo background renderer's screen-sized camera image, on the GPU: it holds what the plain
// background shows, at the screen's size, also while a swapped-in material draws the background.
#include <gtest/gtest.h>

#include <cstdlib>

#include "backends/vimbra/background/demo_ar_background_renderer.hpp"
#include "depth/background/background_renderer_lookup.hpp"
#include "effects/ar_test_scene.hpp"
#include "engine/rendering/render_texture.hpp"

namespace kelvaron::testing {
namespace {

TEST(DemoBackgroundImage, HoldsThePlainCameraImageAtScreenSize) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  ArTestScene scene({120, 260}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  scene.runtime->SetCameraPose({{0.0f, 1.45f, -0.9f}, Quat(1, 0, 0, 0)});
  scene.runtime->Update(1.0 / 30.0);
  auto* demo = scene.camera->GetObject().AddComponent<DemoARBackgroundRenderer>();
  const Image8 screen = scene.Render(2);  // the runtime's own background renderer draws it

  // Another material now draws the demo background: the camera image stays the plain one.
  auto swapped = std::make_shared<Material>(Shader::Find("Kelvaron/Unlit"));
  swapped->SetColor("_Color", Color(1, 0, 0, 1));
  demo->SetSharedMaterial(swapped);
  scene.Render();

  auto& globals = scene.Device().Globals();
  Texture* published = globals.GetTexture(PropertyToId(kDemoBackgroundCameraImageProperty));
  ASSERT_EQ(published, demo->CameraImageTexture().get());
  ASSERT_EQ(published->Width(), 120);
  ASSERT_EQ(published->Height(), 260);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(scene.Device().ReadTexture(*published, bytes));
  int off = 0;
  for (int y = 0; y < 260; ++y)
    for (int x = 0; x < 120; ++x)
      for (int c = 0; c < 3; ++c) {
        const int image = bytes[static_cast<std::size_t>((y * 120 + x) * 4 + c)];
        off += std::abs(image - screen.At(x, 259 - y, c)) > 2;
      }
  EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace kelvaron::testing
