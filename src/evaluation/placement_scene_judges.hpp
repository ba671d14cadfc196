#pragma once
// Judges of the demos that put things on real surfaces, each running the demo's own scene (its
// components and its view-fitted content) in a headless AR scene on the cell's world, with its
// sensor profile and seed, from where the world's camera path is halfway along (held_scene.hpp).
// Where the demo wants a floor or a table top in view, the camera turns there from where it
// stands, as a person would point the phone; a view with no surface facing up within reach fails
// the cell with the reason.
//
// The measures these judges use are shared with the demos' tests (TrueSunkShare, BaseOffSurface).
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "evaluation/score.hpp"
#include "evaluation/evaluation_cell.hpp"

namespace kelvaron {
class Camera;
class SceneObject;
namespace vimbra {
class VimbraFrame;
class WorldTracer;
}  // namespace vimbra
}  // namespace kelvaron

namespace kelvaron::evaluation {

// The share (0..1) of world points that truly lie more than `margin` behind the real surface seen
// at their screen pixel, among those in front of the camera where it sees a surface; 0 for none.
float TrueSunkShare(const Camera& camera, const vimbra::VimbraFrame& frame, const std::vector<Vec3>& points,
                    float margin);

// How far the lowest mesh vertex of `model` (and its children) lies above (> 0) or below (< 0) the
// true surface straight under the model's origin, in metres; none when nothing is under it.
std::optional<float> BaseOffSurface(const vimbra::WorldTracer& tracer, const SceneObject& model);

// Object viewer: the model the viewer stands on the detected plane under the centre of a view of
// a floor or table: its base above or sunk into the true surface, in millimetres.
Result<std::vector<Score>> JudgeObjectViewerDemo(const EvaluationCell& cell, const std::string& profile);

// Occlusion by planes: the demo's objects, fitted to the view, cut by the plane it renders as
// depth: pixels hidden where the plane lies nearer along their ray, shown where not.
Result<std::vector<Score>> JudgePlaneOcclusionDemo(const EvaluationCell& cell, const std::string& profile);

// Placement: the preview on the depth cursor pushed into the surface it stands on by 0 to its
// whole height; at each depth, the collision controller's share of sunk points against the true
// share, and whether it turns red when the truth says it should.
Result<std::vector<Score>> JudgePlacementDemo(const EvaluationCell& cell, const std::string& profile);

// The measuring demo's bounds, in millimetres: its labels' distance and height off the truth (the
// reasons are in the judge); the demo's test holds them too.
struct MeasureDemoBounds {
  Bound distance, height;
};
MeasureDemoBounds MeasureBounds();

// Measure: the camera turned, where it stands, to the lowest level surface around it (the floor)
// until the demo knows the floor, then to the highest (a table top): the distance label against
// the true distance from the camera, and the height label against the true height between the two
// surface points.
Result<std::vector<Score>> JudgeMeasureDemo(const EvaluationCell& cell, const std::string& profile);

}  // namespace kelvaron::evaluation
