/*
 * Turns regions of millimetre depth pixels into world points. Both converters clip the region to
 * the image, index the array by y * width + x, and pass positive readings to the inline
 * PixelToWorld. The dense one keeps a slot for each requested pixel, the compact one appends only
 * the hits. Intrinsics and matrix are captured at construction, and a zero image size marks an
 * object that converts nothing.
 */
#include "depth/depth_unprojector.hpp"

#include <algorithm>

#include "depth/depth_source.hpp"

namespace kelvaron {

DepthUnprojector::DepthUnprojector(Vec2 focalLength, Vec2 principalPoint, Vec2i imageSize,
                                   const Mat4& localToWorld)
    : principal_(principalPoint), m_(localToWorld) {
  // A zero or non-finite focal length would make every point infinite: such intrinsics convert
  // nothing rather than fill buffers with garbage.
  const bool usable = focalLength.x != 0.0f && focalLength.y != 0.0f &&
                      std::isfinite(focalLength.x) && std::isfinite(focalLength.y) &&
                      imageSize.x > 0 && imageSize.y > 0;
  // Leaving size_ at zero is what makes Valid() false, so no separate flag is kept.
  if (!usable) return;
  invFocal_ = Vec2(1.0f / focalLength.x, 1.0f / focalLength.y);
  size_ = imageSize;
}

DepthUnprojector DepthUnprojector::FromDepthSource() {
  if (!DepthSource::Initialized()) return {};
  return DepthUnprojector(DepthSource::FocalLength(), DepthSource::PrincipalPoint(),
                          DepthSource::ImageDimensions(), DepthSource::LocalToWorldMatrix());
}

// Negative sizes count as zero, and a region wholly outside gives an empty extent, not a negative
// one. On a 160 x 90 image, {-10, 80, 30, 20} becomes {0, 80, 20, 10}.
RectI DepthUnprojector::Clip(RectI region) const {
  const int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
  const int x1 = std::min(region.x + std::max(region.width, 0), size_.x);
  const int y1 = std::min(region.y + std::max(region.height, 0), size_.y);
  return RectI{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

int DepthUnprojector::ToWorld(const std::vector<std::int16_t>& depth, RectI region,
                              Vec3* out) const {
  const int outWidth = std::max(region.width, 0), outHeight = std::max(region.height, 0);
  const Vec3 hole(std::numeric_limits<float>::quiet_NaN());
  // The empty rectangle of an invalid object sends every row to the NaN fill, so the output is
  // still completely written.
  const RectI clip = Valid() ? Clip(region) : RectI{};
  const std::size_t available = depth.size();
  int valid = 0;
  for (int oy = 0; oy < outHeight; ++oy) {
    Vec3* outRow = out + static_cast<std::size_t>(oy) * outWidth;
    const int y = region.y + oy;
    if (y < clip.y || y >= clip.y + clip.height) {
      std::fill(outRow, outRow + outWidth, hole);
      continue;
    }
    const std::size_t row = static_cast<std::size_t>(y) * size_.x;
    for (int ox = 0; ox < outWidth; ++ox) {
      const int x = region.x + ox;
      // A negative x wraps around here, so the index may be used only once the clip test below has
      // passed.
      const std::size_t i = row + static_cast<std::size_t>(x);
      const bool inside = x >= clip.x && x < clip.x + clip.width && i < available;
      const std::int16_t mm = inside ? depth[i] : std::int16_t{0};
      if (mm > 0) {
        outRow[ox] = PixelToWorld(x, y, static_cast<float>(mm) * DepthSource::MillimeterToMeter);
        ++valid;
      } else {
        outRow[ox] = hole;
      }
    }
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
    const std::size_t row = static_cast<std::size_t>(y) * size_.x;
    for (int x = clip.x; x < clip.x + clip.width; ++x) {
      const std::size_t i = row + x;
      // Indices only grow during this scan, so the first one past a short array ends the whole
      // scan, not just the row.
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
