/*
 * Builds the context, then the device on top of it, and only then registers the device with the
 * engine; destruction undoes these steps in reverse.
 */
#include "backends/gl/gl_renderer.hpp"

#include <exception>

#include "core/log.hpp"
#include "engine/engine.hpp"

namespace kelvaron {

Result<std::unique_ptr<GlRenderer>> GlRenderer::Create(Engine& engine,
                                                       const GlContext::Options& options) {
  auto context = GlContext::Create(options);
  if (!context) return Fail(context.Error());
  std::unique_ptr<GlRenderer> renderer(new GlRenderer(engine));
  renderer->context_ = std::move(context).Value();
  // A std::exception from the device's constructor becomes a failed Result before the engine holds
  // a pointer to the device.
  try {
    renderer->device_ = std::make_unique<GlRenderDevice>(*renderer->context_);
  } catch (const std::exception& e) {
    return Fail(std::string("the OpenGL renderer cannot start: ") + e.what());
  }
  engine.Provide<IRenderDevice>(renderer->device_.get());
  engine.AddSystem(renderer->device_.get());
  Log::Info("Rendering with " + renderer->context_->Description() +
            (options.headless ? " (headless)" : ""));
  return renderer;
}

GlRenderer::~GlRenderer() {
  engine_.RemoveSystem(device_.get());
  // Cleared only while the service is still this device, so that another one provided later stays
  // registered.
  if (engine_.Service<IRenderDevice>() == device_.get())
    engine_.Provide<IRenderDevice>(static_cast<IRenderDevice*>(nullptr));
  device_.reset();
}

}  // namespace kelvaron
