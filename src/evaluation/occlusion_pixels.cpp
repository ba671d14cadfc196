/*
 * Sorts virtual pixels by what the true depth says should happen to them, then checks what the
 * rendered colours show. A first pass turns each window depth into a viewing depth and labels the
 * pixel as behind, in front or in between; a second pass compares the three images and counts the
 * labelled pixels. The labels are complete before counting starts because the margin test looks at
 * neighbours on all sides.
 */
#include "evaluation/occlusion_pixels.hpp"

#include <cstdint>

namespace kelvaron::evaluation {

RealDepth WorldDepth(const vimbra::VimbraFrame& frame) {
  return [&frame](int x, int y) -> std::optional<float> {
    const vimbra::SurfaceSample real = frame.TrueSurfaceAtScreenPixel(x, y);
    if (!real.hit) return std::nullopt;
    return real.depth;
  };
}

OcclusionTally TallyOcclusion(const OcclusionRenders& r, const vimbra::VimbraFrame& frame,
                              float limit, float maxDistance) {
  return TallyOcclusion(r, WorldDepth(frame), limit, maxDistance);
}

OcclusionTally TallyOcclusion(const OcclusionRenders& r, const RealDepth& realDepth, float limit,
                              float maxDistance, int margin) {
  OcclusionTally tally;
  const int w = r.occluded.width, h = r.occluded.height;
  // A mismatch returns a tally of zeros, so callers that need to tell it from an empty view must
  // check sizes themselves.
  if (r.plain.width != w || r.plain.height != h || r.camera.width != w || r.camera.height != h ||
      r.windowDepth.size() != std::size_t(w) * std::size_t(h))
    return tally;
  // Per screen pixel (bottom row first): what the truth has the virtual pixel be.
  enum Truth : std::int8_t { kNone, kBehind, kFront, kBetween };
  std::vector<Truth> truth(std::size_t(w) * std::size_t(h), kNone);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float d = r.windowDepth[static_cast<std::size_t>(y * w + x)];
      if (d >= 1.0f) continue;
      const Vec2 ndc((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1);
      // Undoes the projection, with the division by w giving view space. The z is compared with
      // the real depth unchanged, so it must grow away from the viewer.
      const Vec4 view = r.inverseProjection * Vec4(ndc, d * 2 - 1, 1);
      const float virtualDepth = view.z / view.w;
      const std::optional<float> real = realDepth(x, y);
      if (!real || *real > maxDistance) continue;
      // With a limit of 0.1 and a real depth of 2.0, a virtual depth of 2.2 is behind, 1.9 in
      // front and 2.05 in between. The last is never counted, yet still differs from its
      // neighbours in the margin test.
      truth[std::size_t(y * w + x)] = virtualDepth - *real > limit ? kBehind : virtualDepth < *real ? kFront : kBetween;
    }
  // Whether the truth is the same within `margin` pixels (where there is any).
  const auto alike = [&](int x, int y, Truth t) {
    for (int dy = -margin; dy <= margin; ++dy)
      for (int dx = -margin; dx <= margin; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const Truth n = truth[std::size_t(ny * w + nx)];
        if (n != kNone && n != t) return false;
      }
    return true;
  };
  for (int row = 0; row < h; ++row) {
    const int y = h - 1 - row;  // screen pixels count from the bottom
    for (int x = 0; x < w; ++x) {
      const Truth t = truth[std::size_t(y * w + x)];
      if (t != kBehind && t != kFront) continue;
      // How far the final pixel moved from the virtual colour towards the camera image.
      float along = 0, span = 0;
      for (int c = 0; c < 3; ++c) {
        const float v = r.plain.At(x, row, c), cam = r.camera.At(x, row, c), f = r.occluded.At(x, row, c);
        // Projects the colour change onto the line from virtual to camera colour. With 200, 100
        // and a final 130 in each channel, along / span is 0.7, so the pixel counts as hidden;
        // exactly 0.5 counts as shown.
        along += (f - v) * (cam - v);
        span += (cam - v) * (cam - v);
      }
      // The squares are summed over three channels: a difference of 20 in each gives 1200 and is
      // skipped, 24 gives 1728 and is judged. This also keeps the division below from meeting a
      // zero span.
      if (span < 40.0f * 40.0f) continue;  // camera and virtual colour too alike to judge
      if (margin > 0 && !alike(x, y, t)) continue;
      const bool hidden = along / span > 0.5f;
      if (t == kBehind) {
        ++tally.behind;
        tally.behindHidden += hidden;
      } else {
        ++tally.front;
        tally.frontShown += !hidden;
      }
    }
  }
  return tally;
}

}  // namespace kelvaron::evaluation
