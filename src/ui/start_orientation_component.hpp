#pragma once
// The base of carousel components that adapt once to how the phone was held at start: the shared
// start orientation when it is known, else the device's own (read once, a frame later if it was not
// known yet). Subclasses say what to do with it in Rotate().
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/input.hpp"

namespace kelvaron {

class StartOrientationComponent : public Component {
 public:
  void Start() override;

 protected:
  virtual void Rotate() = 0;
  DeviceOrientation _deviceOrientationInit = DeviceOrientation::Unknown;

 private:
  // Reads the device orientation itself when the shared one was not set yet (tried once).
  Sequence OrientationSequence();
};

}  // namespace kelvaron
