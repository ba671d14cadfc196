#pragma once
// Judges the occlusion effect's output pixel by pixel against what the world truly hides: from
// the frame rendered with the effect, without it, and without the virtual objects (the camera
// image alone), a virtual pixel counts as hidden when its colour lies nearer the camera image
// than the virtual colour. Pixels where the two colours are too alike, or whose true surface is
// missing or beyond the effect's reach, are not judged.
#include <functional>
#include <optional>
#include <vector>

#include "backends/vimbra/vimbra_frame.hpp"
#include "core/image.hpp"

namespace kelvaron::evaluation {

struct OcclusionRenders {
  Image8 occluded, plain, camera;  // the screen, top row first, the same size each
  // Window depth (0..1) of the virtual scene, GL rows (bottom first); 1 where nothing virtual is.
  std::vector<float> windowDepth;
  Mat4 inverseProjection{1.0f};  // of the camera that drew them
};

struct OcclusionTally {
  int behind = 0, behindHidden = 0;  // virtual pixels truly behind by more than offset+transition
  int front = 0, frontShown = 0;     // virtual pixels truly in front of the real surface
};

// `limit`: how far behind the real surface a virtual pixel must be to count as truly hidden (the
// effect's offset and transition); `maxDistance`: the effect's reach. Renders of unequal sizes
// judge nothing.
OcclusionTally TallyOcclusion(const OcclusionRenders& renders, const vimbra::VimbraFrame& frame,
                              float limit, float maxDistance);

// The depth (along the viewing axis) of what the effect should take as the real surface at a
// screen pixel (origin bottom-left), or none where there is nothing to hide behind.
using RealDepth = std::function<std::optional<float>(int x, int y)>;
// The world's true surface at the frame's screen pixels (the frame must outlive it).
RealDepth WorldDepth(const vimbra::VimbraFrame& frame);
// The same against another truth than the world's (a plane that stands in for the real surface).
// With a `margin`, pixels within that many pixels of a virtual pixel the truth has otherwise (or
// in the offset's band) are not judged: the cut of an effect whose depth is coarser than the
// screen (a texel covers `margin` pixels) cannot be placed more finely.
OcclusionTally TallyOcclusion(const OcclusionRenders& renders, const RealDepth& realDepth, float limit,
                              float maxDistance, int margin = 0);

}  // namespace kelvaron::evaluation
