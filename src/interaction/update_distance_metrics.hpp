#pragma once
// The measuring demo's two labels, on the reticle's object: "Distance" shows how far the real
// surface under the reticle is from the camera, "Height" how high the reticle stands above the
// floor. Every frame (late, after the reticle has moved):
// - the distance is measured from the depth map at the reticle's screen point and written into
//   the reticle's Distance, which the label shows; where there is no depth the last value stays;
// - the floor is the 100th-lowest reticle height seen so far (up to 99 low outliers are ignored),
//   and the height is this object's height above it, 0 until 100 heights have been seen.
// Without a reticle on the object it logs an error on start and does nothing; a missing label is
// skipped.
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class OrientedReticle;
class Text;

class UpdateDistanceMetrics : public Component {
 public:
  Ref<Text> DistanceLabel;
  Ref<Text> HeightLabel;

  void Start() override;
  void LateUpdate() override;

  // The floor estimate (+infinity until 100 heights have been seen) and the current height.
  float FloorHeight() const { return _floorHeights.front(); }
  float CurrentHeight() const;

 private:
  static constexpr std::size_t _kFloorSamples = 100;
  void AddFloorSample(float height);

  Ref<OrientedReticle> _orientedReticle;
  std::vector<float> _floorHeights;  // descending
};

}  // namespace kelvaron
