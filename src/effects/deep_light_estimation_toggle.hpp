#pragma once
// Switches the AR session's light estimation between environmental HDR with reflections and
// ambient intensity, and swaps the demo model's materials to match: the standard ones under HDR
// light, the colour-corrected ones under ambient intensity. The session is the engine's AR session
// service; without one only the materials change. Bound to a UI toggle.
#include <memory>

#include "engine/component.hpp"

namespace kelvaron {

class Material;

class DeepLightEstimationToggle : public Component {
 public:
  std::shared_ptr<Material> RocketBodyMatStandard;
  std::shared_ptr<Material> RocketGlassMatStandard;
  std::shared_ptr<Material> RocketBodyMatWithColorCorrection;
  std::shared_ptr<Material> RocketGlassMatWithColorCorrection;

  void DeepLightToggle(bool useDeepLight);
};

}  // namespace kelvaron
