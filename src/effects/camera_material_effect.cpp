#include "effects/camera_material_effect.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/scene_object.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {
namespace {
const char* const kReducedTexture = "_ReducedTex";
}  // namespace

void CameraMaterialEffect::OnEnable() {
  if (_relay) return;
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) {
    Log::Warning("CameraMaterialEffect on '" + GetObject().Name() +
                 "' found no main camera; nothing is drawn.");
    return;
  }
  _relay = ImageEffectRelay::Attach(camera, [this](RenderTexture& source, RenderTexture& destination) {
    IRenderDevice* device = GetEngine().Service<IRenderDevice>();
    if (!device) return;
    if (!EffectMaterial) {
      device->Blit(&source, &destination, nullptr, -1);
      return;
    }
    if (ReducedPass < 0) {
      device->Blit(&source, &destination, EffectMaterial.get(), Pass);
      return;
    }
    const int divisor = std::max(1, ReducedDivisor);
    const auto reduced = device->GetTemporary(std::max(1, source.Width() / divisor),
                                              std::max(1, source.Height() / divisor), 0,
                                              source.Format(), FilterMode::Bilinear);
    device->Blit(&source, reduced.get(), EffectMaterial.get(), ReducedPass);
    EffectMaterial->SetTexture(kReducedTexture, reduced);
    device->Blit(&source, &destination, EffectMaterial.get(), Pass);
    // The pool's target is another's next frame: the material keeps no hold on it.
    EffectMaterial->SetTexture(kReducedTexture, std::shared_ptr<Texture>());
    device->ReleaseTemporary(reduced);
  });
}

void CameraMaterialEffect::OnDisable() { ImageEffectRelay::Detach(_relay); }

KELVARON_REGISTER_CLASS(CameraMaterialEffect, [](auto& c) {
  c.Field("EffectMaterial", &CameraMaterialEffect::EffectMaterial);
  c.Field("Pass", &CameraMaterialEffect::Pass);
  c.Field("ReducedPass", &CameraMaterialEffect::ReducedPass);
  c.Field("ReducedDivisor", &CameraMaterialEffect::ReducedDivisor);
})

}  // namespace kelvaron
