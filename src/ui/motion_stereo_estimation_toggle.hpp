#pragma once
// Chooses how planes receive shadows in the object demos: with the shadow receiver mesh (shadows
// on the depth-based surface) or with the detected-plane visuals' own shadows.
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class MotionStereoEstimationToggle : public Component {
 public:
  // The method the plane generator binds to switch the shadows of its plane visuals (one bool).
  static constexpr const char* kPlaneShadowsMethod = "SetPlaneShadowsEnabled";

  Ref<Component> DetectedPlanes;               // the AR runtime's plane generator
  Ref<Component> ShadowReceiverMeshComponent;  // the shadow receiver mesh

  void Start() override;
  void MotionStereoToggle(bool useMotionStereo);

 private:
  void SetPlaneShadows(bool enabled);
};

}  // namespace kelvaron
