/*
 * Control loops through the controller: a toggle flips the flag and starts a sweep there, and the
 * listener added at start writes the shader offset to the materials when the controller's event
 * fires.
 */
#include "shared/toggle_occlusions.hpp"

#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "shared/background_to_depth_map_effect_controller.hpp"

namespace kelvaron {

void ToggleOcclusions::Start() {
  if (BackgroundEffect) {
    // Remembers the controller subscribed to, because BackgroundEffect is a public field that may
    // point elsewhere by the time the listener has to be removed.
    _listenedTo = BackgroundEffect;
    _listener = BackgroundEffect->OcclusionChangedEvent.AddListener(
        [this](bool occlusionOn) { SwitchOcclusionMaterials(occlusionOn); });
  }
  SwitchOcclusionMaterials(false);
}

void ToggleOcclusions::OnDestroy() {
  if (_listenedTo && _listener) _listenedTo->OcclusionChangedEvent.RemoveListener(_listener);
  _listener = 0;
  // The materials are shared assets: scenes loaded later must not find them still occluding
  // against the depth of a scene that is gone.
  SwitchOcclusionMaterials(false);
}

bool ToggleOcclusions::Toggle() {
  // The flag holds the requested state, not the materials' state; it begins false, so the first
  // call requests occlusion and returns true.
  _isOcclusionOn = !_isOcclusionOn;
  if (BackgroundEffect) {
    if (_isOcclusionOn) BackgroundEffect->StartOcclusionEffect();
    else BackgroundEffect->StartNoOcclusionEffect();
  }
  return _isOcclusionOn;
}

void ToggleOcclusions::SwitchOcclusionMaterials(bool occlusionOn) {
  const float offset = occlusionOn ? _occlusionOnOffsetMeters : _occlusionOffOffsetMeters;
  for (const auto& material : Materials)
    if (material) material->SetFloat("_OcclusionOffsetMeters", offset);
}

KELVARON_REGISTER_CLASS(ToggleOcclusions, [](auto& c) {
  c.Field("Materials", &ToggleOcclusions::Materials);
  c.Field("BackgroundEffect", &ToggleOcclusions::BackgroundEffect);
  c.Method("Toggle", &ToggleOcclusions::ToggleFromControl);
})

}  // namespace kelvaron
