/*
 * Switches plane shadows between the receiver mesh's object and the plane generator, turning one
 * on as it turns the other off. Start selects the receiver; MotionStereoToggle, bound by name,
 * changes the choice later.
 */
#include "ui/motion_stereo_estimation_toggle.hpp"

#include "core/log.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void MotionStereoEstimationToggle::Start() {
  if (Component* receiver = ShadowReceiverMeshComponent.Get())
    receiver->GetObject().SetActive(true);
  SetPlaneShadows(false);
}

void MotionStereoEstimationToggle::MotionStereoToggle(bool useMotionStereo) {
  if (Component* receiver = ShadowReceiverMeshComponent.Get())
    receiver->GetObject().SetActive(useMotionStereo);
  // The negation keeps the two opposite; with both on, a plane could show shadows twice. This runs
  // even when no receiver is set.
  SetPlaneShadows(!useMotionStereo);
}

void MotionStereoEstimationToggle::SetPlaneShadows(bool enabled) {
  Component* generator = DetectedPlanes.Get();
  if (!generator) return;
  // The plane generator lives with the AR runtime; it is reached through its bound method.
  std::string error;
  // A failed call is only logged, and the receiver keeps the state it was given before.
  if (!InvokeMethod(*generator, kPlaneShadowsMethod, SettingValue(enabled), error))
    Log::Error("MotionStereoEstimationToggle cannot switch plane shadows: " + error);
}

KELVARON_REGISTER_CLASS(MotionStereoEstimationToggle, [](auto& c) {
  c.Field("DetectedPlanes", &MotionStereoEstimationToggle::DetectedPlanes);
  c.Field("ShadowReceiverMeshComponent",
          &MotionStereoEstimationToggle::ShadowReceiverMeshComponent);
  c.Method("MotionStereoToggle", &MotionStereoEstimationToggle::MotionStereoToggle);
})

}  // namespace kelvaron
