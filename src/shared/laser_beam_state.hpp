#pragma once
// What the shell needs to know of the laser demo's beam (the hint panel hides while it is in use);
// LaserBeam implements it, and tests can stand in for it.

namespace kelvaron {

class LaserBeamState {
 public:
  virtual ~LaserBeamState() = default;
  // True while the beam is in any state but inactive.
  virtual bool HasLaserBeenTriggered() const = 0;
};

}  // namespace kelvaron
