#pragma once
// The OpenGL renderer wired into an engine: the context (headless or a window), the render device
// provided as the engine's IRenderDevice service and added as its rendering system. Destroying it
// takes both out of the engine again.
//
//   auto renderer = GlRenderer::Create(engine, {.headless = !wantWindow});
//   if (!renderer) { Log::Error(renderer.Error()); return 1; }
//   FrameOutput out((*renderer)->Device(), {.videoFile = dir + "/run.mp4"});
#include <memory>

#include "backends/gl/gl_context.hpp"
#include "backends/gl/gl_render_device.hpp"
#include "core/result.hpp"

namespace kelvaron {

class Engine;

class GlRenderer {
 public:
  static Result<std::unique_ptr<GlRenderer>> Create(Engine& engine,
                                                    const GlContext::Options& options);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  GlContext& Context() { return *_context; }
  GlRenderDevice& Device() { return *_device; }

 private:
  GlRenderer(Engine& engine) : _engine(engine) {}
  Engine& _engine;
  std::unique_ptr<GlContext> _context;
  std::unique_ptr<GlRenderDevice> _device;
};

}  // namespace kelvaron
