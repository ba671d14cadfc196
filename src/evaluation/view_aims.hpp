#pragma once
// Where a judge puts a demo's content, from what the view truly shows, so that any world serves:
// points of the true surfaces at fixed screen points of a frame, and the longest flat stretch of
// upward surface (floor, table top) in view for a walk.
#include <optional>
#include <vector>

#include "backends/vimbra/vimbra_frame.hpp"
#include "backends/vimbra/world_tracer.hpp"

namespace kelvaron::evaluation {

// Screen points (UV, origin bottom-left): the middle and four around it; a 3 x 3 grid.
extern const std::vector<Vec2> kFiveAims;
extern const std::vector<Vec2> kNineAims;

// The true surface points at `uvs` of the frame that lie within `farthestM` of the camera, in the
// order of `uvs`; the screen points without one are left out.
std::vector<Vec3> AimPoints(const vimbra::VimbraFrame& frame, const std::vector<Vec2>& uvs, float farthestM);

// A true surface point and the screen point (UV) that shows it.
struct SeenPoint {
  Vec2 uv;
  vimbra::SurfaceSample surface;
};
// Surface points at the screen points of a 7 x 7 grid that face up (within 18 degrees of +Y) and
// lie within 4 m.
std::vector<SeenPoint> UpwardSurfaces(const vimbra::VimbraFrame& frame);

struct Stretch {
  SeenPoint from, to;  // both on the true surface; `from` the nearer to the camera
};
// The longest stretch between two upward surface points in view, at least `shortestM` long
// horizontally, along which the true surface stays within 1 cm of one height, in the camera's
// sight and with depth; none without one.
std::optional<Stretch> FlatStretch(const vimbra::VimbraFrame& frame, const vimbra::WorldTracer& truth,
                                   float shortestM);

}  // namespace kelvaron::evaluation
