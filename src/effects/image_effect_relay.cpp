/*
 * Forwards a camera's image callback to a function held by another component. Attach creates the
 * relay and hands over the function; Detach cuts that link and clears the caller's reference.
 */
#include "effects/image_effect_relay.hpp"

#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/scene_object.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

Ref<ImageEffectRelay> ImageEffectRelay::Attach(Camera* camera, RenderFunction render) {
  if (!camera) return nullptr;
  auto* relay = camera->GetObject().AddComponent<ImageEffectRelay>();
  relay->Render = std::move(render);
  return relay;
}

void ImageEffectRelay::Detach(Ref<ImageEffectRelay>& relay) {
  if (ImageEffectRelay* r = relay.Get()) {
    // Cleared before the destroy request, so a render that still reaches the relay copies the
    // image instead of calling the owner.
    r->Render = nullptr;
    r->GetEngine().Destroy(r);
  }
  relay = nullptr;
}

void ImageEffectRelay::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
  if (Render) {
    Render(source, destination);
    return;
  }
  if (auto* device = GetEngine().Service<IRenderDevice>())
    device->Blit(&source, &destination, nullptr, -1);
}

}  // namespace kelvaron
