#pragma once
// Lifetime: destroys its object LifetimeS seconds after it starts.
#include "engine/component.hpp"

namespace kelvaron {

class Lifetime : public Component {
 public:
  float LifetimeS = 2;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  double _endTime = 0;
};

}  // namespace kelvaron
