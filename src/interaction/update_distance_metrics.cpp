/*
 * Turns the reticle's position and measured distance into two text labels late in each frame. The
 * reticle's height joins a bounded, sorted list of floor samples before the labels are written, so
 * the list is current when the object's own height is worked out. Without a reticle, neither label
 * is updated.
 */
#include "interaction/update_distance_metrics.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/log.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/text.hpp"
#include "interaction/oriented_reticle.hpp"

namespace kelvaron {
namespace {

std::string Metres(const char* label, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s\n%.2f meters", label, value);
  return text;
}

}  // namespace

void UpdateDistanceMetrics::Start() {
  _orientedReticle = GetComponent<OrientedReticle>();
  if (!_orientedReticle)
    Log::Error("UpdateDistanceMetrics on \"" + GetObject().Name() + "\" needs an OrientedReticle");
  // Infinity keeps the list from being empty before the first sample; as the largest value it
  // stays in front and is the first to be dropped.
  _floorHeights = {std::numeric_limits<float>::infinity()};
}

// Trimming from the front drops the highest entries, so the lowest heights survive. Adding 0.2 to
// [0.4, 0.1] gives [0.4, 0.2, 0.1]; in a full list, a sample above all others is removed again at
// once.
void UpdateDistanceMetrics::AddFloorSample(float height) {
  // Descending: before the first entry that is not above it.
  auto at = std::find_if(_floorHeights.begin(), _floorHeights.end(),
                         [height](float h) { return h <= height; });
  _floorHeights.insert(at, height);
  while (_floorHeights.size() > _kFloorSamples) _floorHeights.erase(_floorHeights.begin());
}

float UpdateDistanceMetrics::CurrentHeight() const {
  // An object below the floor level reads 0 rather than a negative height.
  return std::max(GetTransform().Position().y - FloorHeight(), 0.0f);
}

void UpdateDistanceMetrics::LateUpdate() {
  OrientedReticle* reticle = _orientedReticle.Get();
  if (!reticle) return;
  AddFloorSample(reticle->GetTransform().Position().y);
  // When no distance can be measured, the field keeps its last value and the label goes on showing
  // it.
  if (Result<float> distance = reticle->ComputeCenterScreenDistance(); distance)
    reticle->Distance = distance.Value();
  if (Text* label = HeightLabel.Get()) label->SetText(Metres("Height", CurrentHeight()));
  if (Text* label = DistanceLabel.Get()) label->SetText(Metres("Distance", reticle->Distance));
}

KELVARON_REGISTER_CLASS(UpdateDistanceMetrics, [](auto& c) {
  c.Field("DistanceLabel", &UpdateDistanceMetrics::DistanceLabel);
  c.Field("HeightLabel", &UpdateDistanceMetrics::HeightLabel);
})

}  // namespace kelvaron
