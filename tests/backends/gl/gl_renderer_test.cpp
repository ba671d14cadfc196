// Wiring the renderer into an engine and taking it out again.
#include "backends/gl/gl_renderer.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "gl_fixture.hpp"

namespace kelvaron::testing {
namespace {

// Creates a renderer on an engine with one yellow-clearing camera, checks that the device becomes
// a service and that each step hands one frame to a sink, then destroys the renderer and steps the
// engine without it.
TEST(GlRendererTest, ProvidesTheDeviceRendersFramesAndDetachesWhenGone) {
  Engine engine;
  engine.CreateScene("Test");
  engine.GetInput().SetScreenSize(32, 16);
  auto* camera = engine.CreateObject("Main Camera")->AddComponent<Camera>();
  camera->ClearFlags = CameraClearFlags::SolidColor;
  camera->BackgroundColor = Color(1, 1, 0, 1);
  {
    auto renderer = GlRenderer::Create(engine, {});
    ASSERT_TRUE(renderer) << renderer.Error();
    EXPECT_EQ(engine.Service<IRenderDevice>(), &(*renderer)->Device());
    int frames = 0;
    Image8 last;
    (*renderer)->Device().AddFrameSink([&](const Image8& f) {
      ++frames;
      last = f;
    });
    engine.Step(0.02f);
    engine.Step(0.02f);
    EXPECT_EQ(frames, 2);
    ASSERT_EQ(last.width, 32);
    // The yellow background has full red and no blue, so swapped channels would fail here.
    EXPECT_EQ(last.At(3, 3, 0), 255);
    EXPECT_EQ(last.At(3, 3, 2), 0);
  }
  EXPECT_EQ(engine.Service<IRenderDevice>(), nullptr);
  engine.Step(0.02f);  // no renderer: the frame still runs
}

}  // namespace
}  // namespace kelvaron::testing
