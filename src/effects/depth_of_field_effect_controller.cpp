#include "effects/depth_of_field_effect_controller.hpp"

#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

KELVARON_REGISTER_CLASS(DepthOfFieldEffectController, [](auto& c) {
  using T = DepthOfFieldEffectController;
  c.Field("DepthOfFieldMaterial", &T::DepthOfFieldMaterial);
  c.template Field<Ref<SceneObject>>("FocusPoint", &T::FocusPoint);
  c.template Field<bool>("TapToFocus", &T::TapToFocus);
  c.template Field<bool>("GreyscalePeripheral", &T::GreyscalePeripheral);
  c.Method("SwitchToNextDepthOfFieldMode", &T::SwitchToNextDepthOfFieldMode);
  c.Method("ToggleGreyscalePheripheral", &T::ToggleGreyscalePheripheral);
  c.template Method<float>("ChangeAperture", &T::ChangeAperture);
})

}  // namespace kelvaron
