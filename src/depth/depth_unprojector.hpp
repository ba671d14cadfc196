#pragma once
// Depth pixels to world points in bulk. The hub's per-pixel conversions (ComputeVertex,
// TransformVertexToWorldSpace) check the hub and read the intrinsics and the matrix on every call,
// which costs far more than the arithmetic when a consumer turns a whole image into points (point
// clouds, meshes, pulses). An unprojector reads them once, when it is made, and converts inline.
//
// It is a value: it does not follow the hub after it is made, so make one per frame (or per batch)
// after the hub's frame step. An unprojector of a hub that is not initialized converts nothing.
//
// Spaces are the hub's (depth_source.hpp): pixel (x, y) of a W x H depth image at z metres is the
// depth camera point of depth_pixel.hpp, taken to the world by the hub's LocalToWorldMatrix; the
// points are exactly those of the hub's ComputeVertex and TransformVertexToWorldSpace.
//
// Bad input: pixels with no depth (0, negative), pixels past the end of a short array, and pixels
// of the region outside the image give no point — NaN in the dense outputs, nothing in the compact
// ones. A region is clipped to the image; an empty or fully outside region converts nothing.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/math.hpp"
#include "depth/depth_pixel.hpp"

namespace kelvaron {

class DepthUnprojector {
 public:
  // Converts nothing.
  DepthUnprojector() = default;
  DepthUnprojector(Vec2 focalLength, Vec2 principalPoint, Vec2i imageSize, const Mat4& localToWorld);

  // The hub's current intrinsics, image size and matrix (attach check); the same as
  // DepthSource::CurrentFrame().Unprojector().
  static DepthUnprojector FromDepthSource();

  bool Valid() const { return _size.x > 0 && _size.y > 0; }
  Vec2i ImageSize() const { return _size; }
  RectI WholeImage() const { return RectI{0, 0, _size.x, _size.y}; }

  // The world point of pixel (x, y) at z metres; z must be > 0 (no check).
  Vec3 PixelToWorld(int x, int y, float z) const {
    return DepthCameraToWorld(_m, DepthPixelToCamera(static_cast<float>(x), static_cast<float>(y),
                                                     z, _focal, _principal));
  }

  // Every pixel of `region` (row by row, left to right) into `out`, which must hold
  // region.width * region.height points; holes are NaN. Returns the number of valid points.
  // `out` is indexed by the unclipped region, so a caller's grid keeps its layout at image edges.
  int ToWorld(const std::vector<std::int16_t>& depthMillimetres, RectI region, Vec3* out) const;

  // The valid pixels of `region` only, appended to `points`; with `pixelIndices`, the image index
  // (x + y * width) of each appended point is appended there. Returns the number appended.
  int AppendValid(const std::vector<std::int16_t>& depthMillimetres, RectI region,
                  std::vector<Vec3>& points, std::vector<int>* pixelIndices = nullptr) const;

 private:
  // The region clipped to the image and to what the array covers.
  RectI Clip(RectI region) const;

  Vec2 _focal{0.0f};
  Vec2 _principal{0.0f};
  Vec2i _size{0};
  Mat4 _m{1.0f};
};

}  // namespace kelvaron
