#pragma once
// The occlusion demo's machinery in a headless AR scene, and its output judged against the truth:
// the frame rendered with the effect, without it and without the virtual objects, then tallied
// pixel by pixel (occlusion_pixels.hpp).
#include <vector>

#include "core/result.hpp"
#include "evaluation/ar_scene.hpp"
#include "evaluation/occlusion_pixels.hpp"

namespace kelvaron {
class OcclusionImageEffect;
class Renderer;
}  // namespace kelvaron

namespace kelvaron::evaluation {

// The camera background texture, the depth texture and the effect (with its blur unless `blur`
// is false), as the demo's scene adds them; null when the effect could not be made (its factory
// has logged why).
OcclusionImageEffect* AddOcclusionEffect(ArScene& scene, bool blur = true);

// Renders the runtime's current frame three ways and tallies it; fails when the virtual scene's
// depth cannot be read back.
Result<OcclusionTally> JudgeOcclusionEffect(ArScene& scene, OcclusionImageEffect& effect,
                                            const std::vector<Renderer*>& objects);
// The same against another truth than the world's, with a margin (occlusion_pixels.hpp).
Result<OcclusionTally> JudgeOcclusionEffect(ArScene& scene, OcclusionImageEffect& effect,
                                            const std::vector<Renderer*>& objects, const RealDepth& realDepth,
                                            int margin = 0);

}  // namespace kelvaron::evaluation
