/*
 * Converts the slider position into a fog thickness and writes it with the fixed distance and
 * colour to the material. Start and Update share the same two steps, and UpdateThickness has to
 * come before Push or the material would lag a frame behind the slider.
 */
#include "effects/background_to_fog_effect_controller.hpp"

#include <algorithm>

#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/ui/slider.hpp"

namespace kelvaron {

float BackgroundToFogEffectController::ThicknessForSlider(float value) {
  // The inversion makes a higher slider value thin the fog, and the clamp keeps values outside 0
  // to 1 at the end thicknesses.
  const float u = std::clamp(1.0f - value, 0.0f, 1.0f);
  // At value 0.25, u is 0.75, the curve gives 0.84375 and the thickness is 7.
  return _fogMinThickness + _fogMaxThickness * (3 * u * u - 2 * u * u * u);
}

void BackgroundToFogEffectController::Start() {
  _fogDistance = _fogMinDistance;
  UpdateThickness();
  Push();
}

void BackgroundToFogEffectController::Update() {
  UpdateThickness();
  Push();
}

void BackgroundToFogEffectController::UpdateThickness() {
  _fogThickness = ThicknessForSlider(UISlider ? UISlider->Value : 0.0f);
}

void BackgroundToFogEffectController::Push() {
  if (!BackgroundToFogEffectMaterial) return;
  BackgroundToFogEffectMaterial->SetFloat("_FogDistance", _fogDistance);
  BackgroundToFogEffectMaterial->SetFloat("_FogThickness", _fogThickness);
  BackgroundToFogEffectMaterial->SetColor("_FogColor", Color(1, 1, 1, 1));
}

KELVARON_REGISTER_CLASS(BackgroundToFogEffectController, [](auto& c) {
  c.Field("BackgroundToFogEffectMaterial",
          &BackgroundToFogEffectController::BackgroundToFogEffectMaterial);
  c.Field("UISlider", &BackgroundToFogEffectController::UISlider);
})

}  // namespace kelvaron
