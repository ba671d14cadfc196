#include "depth/depth_unprojector.hpp"

#include <algorithm>

#include "depth/depth_source.hpp"

namespace kelvaron {

DepthUnprojector::DepthUnprojector(Vec2 focalLength, Vec2 principalPoint, Vec2i imageSize,
                                   const Mat4& localToWorld)
    : _principal(principalPoint), _m(localToWorld) {
  // A zero or non-finite focal length would make every point infinite: such intrinsics convert
  // nothing rather than fill buffers with garbage.
  const bool usable = focalLength.x != 0.0f && focalLength.y != 0.0f &&
                      std::isfinite(focalLength.x) && std::isfinite(focalLength.y) &&
                      imageSize.x > 0 && imageSize.y > 0;
  if (!usable) return;
  _focal = focalLength;
  _size = imageSize;
}

DepthUnprojector DepthUnprojector::FromDepthSource() {
  return DepthSource::CurrentFrame().Unprojector();
}

RectI DepthUnprojector::Clip(RectI region) const {
  const int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
  const int x1 = std::min(region.x + std::max(region.width, 0), _size.x);
  const int y1 = std::min(region.y + std::max(region.height, 0), _size.y);
  return RectI{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

namespace {

// Pixels converted per block: a fixed count lets the compiler turn the block's loop into vector
// code at the project's optimisation level (its cheapest cost model vectorises only loops with no
// remainder and no run-time alias checks), and keeps the block's three planes in the stack.
constexpr int kBlock = 32;

// One pixel, with the hole test folded into the depth scale rather than a branch: a hole's depth
// becomes NaN, which the arithmetic carries into every coordinate. A valid pixel's point is the
// per-pixel rule's, bit for bit.
inline Vec3 ConvertPixel(std::int16_t mm, float x, float y, Vec2 focal, Vec2 principal,
                         const Mat4& m) {
  const float scale = mm > 0 ? kDepthMillimetresToMetres : std::numeric_limits<float>::quiet_NaN();
  return DepthCameraToWorld(m, DepthPixelToCamera(x, y, static_cast<float>(mm) * scale, focal,
                                                  principal));
}

// Pixels [x0, x1) of one row, all inside the image and the array. Whole blocks are computed into
// planes (vector code) and then interleaved into the points; the remainder goes pixel by pixel.
int ConvertRow(const std::int16_t* depthRow, int x0, int x1, float y, Vec2 focal, Vec2 principal,
               const Mat4& m, Vec3* out) {
  int valid = 0;
  int x = x0;
  for (; x + kBlock <= x1; x += kBlock) {
    const std::int16_t* in = depthRow + x;
    float px[kBlock], py[kBlock], pz[kBlock];
    int blockValid = 0;
    for (int k = 0; k < kBlock; ++k) {
      const Vec3 p = ConvertPixel(in[k], static_cast<float>(x + k), y, focal, principal, m);
      px[k] = p.x;
      py[k] = p.y;
      pz[k] = p.z;
      blockValid += in[k] > 0 ? 1 : 0;
    }
    Vec3* blockOut = out + (x - x0);
    for (int k = 0; k < kBlock; ++k) blockOut[k] = Vec3(px[k], py[k], pz[k]);
    valid += blockValid;
  }
  for (; x < x1; ++x) {
    out[x - x0] = ConvertPixel(depthRow[x], static_cast<float>(x), y, focal, principal, m);
    valid += depthRow[x] > 0 ? 1 : 0;
  }
  return valid;
}

}  // namespace

int DepthUnprojector::ToWorld(const std::vector<std::int16_t>& depth, RectI region,
                              Vec3* out) const {
  const int outWidth = std::max(region.width, 0), outHeight = std::max(region.height, 0);
  const Vec3 hole(std::numeric_limits<float>::quiet_NaN());
  const RectI clip = Valid() ? Clip(region) : RectI{};
  const std::size_t available = depth.size();
  int valid = 0;
  for (int oy = 0; oy < outHeight; ++oy) {
    Vec3* outRow = out + static_cast<std::size_t>(oy) * outWidth;
    Vec3* outEnd = outRow + outWidth;
    const int y = region.y + oy;
    const std::size_t row = static_cast<std::size_t>(std::max(y, 0)) * _size.x;
    // The columns of this row that lie in the image and in the array.
    const int x0 = clip.x;
    int x1 = clip.x + clip.width;
    if (y < clip.y || y >= clip.y + clip.height || row >= available)
      x1 = x0;
    else if (static_cast<std::size_t>(x1) > available - row)
      x1 = static_cast<int>(available - row);
    if (x1 <= x0) {
      std::fill(outRow, outEnd, hole);
      continue;
    }
    Vec3* first = outRow + (x0 - region.x);
    std::fill(outRow, first, hole);
    valid += ConvertRow(depth.data() + row, x0, x1, static_cast<float>(y), _focal, _principal, _m,
                        first);
    std::fill(first + (x1 - x0), outEnd, hole);
  }
  return valid;
}

int DepthUnprojector::AppendValid(const std::vector<std::int16_t>& depth, RectI region,
                                  std::vector<Vec3>& points, std::vector<int>* pixelIndices) const {
  if (!Valid()) return 0;
  const RectI clip = Clip(region);
  const std::size_t available = depth.size();
  const std::size_t before = points.size();
  for (int y = clip.y; y < clip.y + clip.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * _size.x;
    for (int x = clip.x; x < clip.x + clip.width; ++x) {
      const std::size_t i = row + x;
      if (i >= available) return static_cast<int>(points.size() - before);
      const std::int16_t mm = depth[i];
      if (mm <= 0) continue;
      points.push_back(PixelToWorld(x, y, static_cast<float>(mm) * DepthSource::MillimeterToMeter));
      if (pixelIndices) pixelIndices->push_back(static_cast<int>(i));
    }
  }
  return static_cast<int>(points.size() - before);
}

}  // namespace kelvaron
