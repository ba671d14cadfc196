#pragma once
// What the AR runtime's plane generator calls on the object it creates for a newly detected
// plane: every component of that object's hierarchy that implements IDetectedPlaneBinding is
// bound to the plane once, right after the object is made.
namespace kelvaron {

class IArDetectedPlane;

class IDetectedPlaneBinding {
 public:
  virtual ~IDetectedPlaneBinding() = default;
  virtual void Initialize(const IArDetectedPlane* plane) = 0;
};

}  // namespace kelvaron
