#pragma once
// Judges that run the interaction demos' own components on the cell's world, with its sensor
// profile and seed, seen from halfway along the world's camera path, with their content placed from
// that view (aim points on the true surfaces it shows, walks along a flat surface in it), so that
// any world serves: the same judges the demos' ground-truth tests call, with the same bounds.
//
// Laser, paint and the walking character need no rendering (interaction_scene.hpp); splats, the
// collider and the shadows run on the GPU in the rendered judges' AR scene (scene_judges.hpp) and
// need an OpenGL context. Either kind fails (a Result naming why) when its world does not open or
// the demo's scene does not load; a view with nothing to aim at gives scores without a value,
// which fail their bounds.
#include <string>
#include <vector>

#include "core/result.hpp"
#include "evaluation/evaluation_cell.hpp"

namespace kelvaron::evaluation {

// The laser demo's beam fired at nine surfaces of the view, the camera following its head: its
// first bounces within 2 cm of the true surface seen through them, its second ones within 5 cm,
// and the leg between them against the bounce off the true surface.
Result<std::vector<Score>> JudgeLaserDemo(const EvaluationCell& cell, const std::string& profile);

// The paint demo's brush on its reticle, moved over nine points of the view: the drops within 2 cm
// of the true surface and their up axes along its normal.
Result<std::vector<Score>> JudgePaintDemo(const EvaluationCell& cell, const std::string& profile);

// The walking character as shipped, sent along the longest flat stretch of floor or table top in
// view: its feet height over the true ground at every frame of the walk.
Result<std::vector<Score>> JudgeAvatarDemo(const EvaluationCell& cell, const std::string& profile);

// The path demo's scene: three waypoints dropped at its depth cursor, moved along a flat stretch
// of the view away from the camera, and the character walking them; its feet height over the
// true ground once it has come down from where it waits.
Result<std::vector<Score>> JudgeAvatarPathDemo(const EvaluationCell& cell, const std::string& profile);

// The splat demo's cannon firing paint balls at five surfaces of the view: each splat's mesh (its
// inner vertices as drawn) on the true surface, and its mean normal along the true one.
Result<std::vector<Score>> JudgeSplatsDemo(const EvaluationCell& cell, const std::string& profile);

// The collider demo's depth mesh collider: its collision triangles against the true surface, and
// bodies thrown at upward surfaces of the view coming to rest on a true surface.
Result<std::vector<Score>> JudgeColliderDemo(const EvaluationCell& cell, const std::string& profile);

// The shadow demo's depth receiver mesh against the true depth, and the shadow of a box set on an
// upward surface of the view falling where the true surfaces and the sun put it.
Result<std::vector<Score>> JudgeShadowsDemo(const EvaluationCell& cell, const std::string& profile);

}  // namespace kelvaron::evaluation
