#pragma once
// Rendered judges of the effect demos: each loads the demo's own scene (or, for the intro's depth
// pulse, its own component and material) in a headless AR scene halfway along the cell's camera
// path (SceneHalfway), works it as a person would (a tap, a capture, the demo's sweep run to its
// end), reads back what it drew and scores it against the world's truth at every screen pixel.
// The demos' ground-truth tests call the same functions and hold every score to its bound.
//
// Each fails (a Result naming why) when no GL context, world or demo scene is there; a view that
// offers nothing to judge (no floor for the water, no smooth surface to tap) gives scores that are
// not numbers, which fail their bounds. Bounds are stated per sensor profile beside each judge;
// profiles other than ideal and phone are held to the phone's. Screen rows count from the bottom;
// the demos' controls (the bottom quarter) and captions (the top seventh) are never judged.
#include <string>
#include <vector>

#include "core/result.hpp"
#include "evaluation/evaluation_cell.hpp"

namespace kelvaron::evaluation {

// The depth map at the end of its sweep: pixel colours decoded back through the demo's own ramp
// to metres, against the true depth.
Result<std::vector<Score>> JudgeDepthMapDemo(const EvaluationCell& cell, const std::string& profile);

// The fog at the demo's slider: the share of fog colour in each pixel against the fog the true
// depth gives at the controller's thickness.
Result<std::vector<Score>> JudgeFogDemo(const EvaluationCell& cell, const std::string& profile);

// The intro's depth pulse swept out to the median true depth of the view: the lit band on the
// true surfaces just behind its front, and darkness far from it.
Result<std::vector<Score>> JudgeIntroDemo(const EvaluationCell& cell, const std::string& profile);

// Depth of field and mipmap blur: a tap on the nearest smooth surface puts the real controller's
// focus point on it, and the rendered view keeps its detail at the focus depth and loses it a
// metre and more from there.
Result<std::vector<Score>> JudgeDepthOfFieldDemo(const EvaluationCell& cell, const std::string& profile);
Result<std::vector<Score>> JudgeMipmapBlurDemo(const EvaluationCell& cell, const std::string& profile);

// Sunbeam and point lights: lights anchored by a tap on the true surface, and the relit image
// brighter (relative to the plain one) the nearer a pixel's true surface lies to a light in 3D.
Result<std::vector<Score>> JudgeSunbeamDemo(const EvaluationCell& cell, const std::string& profile);
Result<std::vector<Score>> JudgePointLightsDemo(const EvaluationCell& cell, const std::string& profile);

// The point cloud blender's first cloud of the held view: its points' distance from the true
// surface along the camera's ray through them.
Result<std::vector<Score>> JudgePointCloudDemo(const EvaluationCell& cell, const std::string& profile);

// The water once its plane is found: pixels whose true surface lies under the water level drawn
// over, those above it left as the camera shows them.
Result<std::vector<Score>> JudgeWaterDemo(const EvaluationCell& cell, const std::string& profile);

// A stereo photo captured of the view: the orbit's target on the true surface under the screen
// centre, and no pixel of the orbiting view left with the photo camera's clear colour.
Result<std::vector<Score>> JudgeStereoPhotoDemo(const EvaluationCell& cell, const std::string& profile);

}  // namespace kelvaron::evaluation
