/*
 * Attaches a relay to the main camera on enable and detaches it on disable. In between, the
 * relay's callback draws source to destination, reading EffectMaterial and Pass at each call, so a
 * change to either shows without enabling again.
 */
#include "effects/camera_material_effect.hpp"

#include "core/log.hpp"
#include "effects/reduced_pass_blit.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/scene_object.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

void CameraMaterialEffect::OnEnable() {
  // Attaching again would overwrite the only reference through which OnDisable can detach the
  // first relay.
  if (_relay) return;
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) {
    Log::Warning("CameraMaterialEffect on '" + GetObject().Name() +
                 "' found no main camera; nothing is drawn.");
    return;
  }
  // The callback holds a bare `this`, so the relay must not outlive the component.
  _relay = ImageEffectRelay::Attach(camera, [this](RenderTexture& source, RenderTexture& destination) {
    IRenderDevice* device = GetEngine().Service<IRenderDevice>();
    if (!device) return;
    if (EffectMaterial) BlitWithReducedPass(*device, source, &destination, *EffectMaterial, Pass);
    else device->Blit(&source, &destination, nullptr, -1);
  });
}

void CameraMaterialEffect::OnDisable() { ImageEffectRelay::Detach(_relay); }

KELVARON_REGISTER_CLASS(CameraMaterialEffect, [](auto& c) {
  c.Field("EffectMaterial", &CameraMaterialEffect::EffectMaterial);
  c.Field("Pass", &CameraMaterialEffect::Pass);
})

}  // namespace kelvaron
