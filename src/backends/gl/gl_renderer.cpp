/*
 * Builds the context first and the device on top of it, then registers the device with the engine
 * as a service and as a system; destruction undoes both registrations before the device goes,
 * while the context still exists.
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
  renderer->_context = std::move(context).Value();
  try {
    renderer->_device = std::make_unique<GlRenderDevice>(*renderer->_context);
  } catch (const std::exception& e) {
    return Fail(std::string("the OpenGL renderer cannot start: ") + e.what());
  }
  engine.Provide<IRenderDevice>(renderer->_device.get());
  engine.AddSystem(renderer->_device.get());
  Log::Info("Rendering with " + renderer->_context->Description() +
            (options.headless ? " (headless)" : ""));
  return renderer;
}

GlRenderer::~GlRenderer() {
  _engine.RemoveSystem(_device.get());
  // Another device may have been provided since, so the service is cleared only while it still
  // points at this one.
  if (_engine.Service<IRenderDevice>() == _device.get())
    _engine.Provide<IRenderDevice>(static_cast<IRenderDevice*>(nullptr));
  _device.reset();
}

}  // namespace kelvaron
