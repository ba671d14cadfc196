#pragma once
// Spinner: turns its object about an axis at a steady rate and logs every full turn. The bound
// method Toggle pauses and resumes it.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Spinner : public Component {
 public:
  float DegreesPerSecond = 90;
  Vec3 Axis{0, 1, 0};

  void Start() override;
  void Update() override;
  void Toggle();

 private:
  float _degreesThisTurn = 0;
  int _turns = 0;
  bool _paused = false;
};

}  // namespace kelvaron
