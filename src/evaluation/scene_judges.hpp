#pragma once
// Judges that run a demo's own components, rendered, in a headless AR scene on the cell's world
// with its sensor profile and seed, seen from halfway along the world's camera path: the same
// judges the demos' ground-truth tests use (occlusion_scene.hpp, depth_mesh_pixels.hpp,
// settled_flakes.hpp), with content
// placed from the view so that any world serves. They need an OpenGL context (one per process)
// and the engine's class-level state, so a process runs one at a time.
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "evaluation/ar_scene.hpp"
#include "evaluation/evaluation_cell.hpp"

namespace kelvaron::evaluation {

// A scene on the cell's world, its runtime moved halfway along the camera path at 30 frames a
// second (as the frame judges' runs go) and held still there for two frames, so that depth that
// lags the pose by a frame sees the view judged; fails when no GL context or world is there.
Result<std::unique_ptr<ArScene>> SceneHalfway(const EvaluationCell& cell);

// The occlusion effect over virtual spheres placed along nine rays of the view whose true surface
// lies within 3.5 m, some in front of it and some behind: pixels hidden and shown as the truth has
// them.
Result<std::vector<Score>> JudgeOcclusionDemo(const EvaluationCell& cell, const std::string& profile);

// The mesh wrap demo's live screen-space depth mesh, drawn in its test look: the share of its
// pixels within 3 % of the true depth, and how much of the view it leaves uncovered.
Result<std::vector<Score>> JudgeMeshWrapDemo(const EvaluationCell& cell, const std::string& profile);

// The snow demo's scene for two seconds: settled flakes on the true surfaces.
Result<std::vector<Score>> JudgeSnowDemo(const EvaluationCell& cell, const std::string& profile);

}  // namespace kelvaron::evaluation
