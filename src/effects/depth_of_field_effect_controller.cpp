/*
 * Exposes the controller's material to reflection by name, then adds the shared controls through
 * ReflectDepthBlurControls, instantiated for this type.
 */
#include "effects/depth_of_field_effect_controller.hpp"

#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

KELVARON_REGISTER_CLASS(DepthOfFieldEffectController, [](auto& c) {
  using T = DepthOfFieldEffectController;
  c.Field("DepthOfFieldMaterial", &T::DepthOfFieldMaterial);
  ReflectDepthBlurControls<T>(c);
})

}  // namespace kelvaron
