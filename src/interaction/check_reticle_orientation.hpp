#pragma once
// Watches how far its object's up axis is tilted from world up, every frame, and reports a tilted
// state with hysteresis: tilted above 90 degrees, untilted again below 80.
#include "engine/component.hpp"

namespace kelvaron {

class CheckReticleOrientation : public Component {
 public:
  bool ReticleTilted() const { return _reticleTilted; }
  void Update() override;

 private:
  static constexpr float _maxReticleTiltDegrees = 90.0f;
  static constexpr float _tolerance = 10.0f;
  bool _reticleTilted = false;
};

}  // namespace kelvaron
