#pragma once
// Judges the snow demo's flakes against the true surfaces: every settled flake the camera sees is
// on a surface when the nearest true surface point around its screen pixel lies within 5 cm (a
// flake on a surface seen edge-on, a table top from its own height, projects onto the silhouette,
// where the pixel may show what lies behind). Heights are the world's: the floor at y = 0.
#include <functional>
#include <vector>

#include "backends/vimbra/vimbra_frame.hpp"
#include "core/result.hpp"
#include "evaluation/ar_scene.hpp"

namespace kelvaron::evaluation {

struct Flakes {
  int falling = 0, settled = 0;  // every flake of the state
  int judged = 0;                // settled flakes in view with a true surface at their pixel
  int onSurface = 0;             // of those, within 5 cm of a true surface
  int onFloor = 0, raised = 0;   // of those, below 5 cm and above 30 cm
};

// `texels`: the particles' position state (xyz; w > 0 falling, w < 0 settled); `toScreen`: a
// world point to screen pixels (origin bottom-left) and its depth in z, > 0 in front.
Flakes TallyFlakes(const std::vector<Vec4>& texels, const std::function<Vec3(const Vec3&)>& toScreen,
                   Vec2i screen, const vimbra::VimbraFrame& frame);

// The snow demo's flakes in a scene running it: its position state read back from the GPU and
// tallied against the scene's current frame; fails when the state cannot be read.
Result<Flakes> JudgeSnowFlakes(ArScene& scene);

}  // namespace kelvaron::evaluation
