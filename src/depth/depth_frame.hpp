#pragma once
// One frame of depth as a value: what the depth hub knows after its frame step, in one place, so a
// consumer can be handed it (or take it from the hub's service) instead of reaching for the hub's
// class-level properties one by one.
//
// It holds the intrinsics, the camera's local-to-world matrix (with the screen rotation), the
// screen rotation and orientation it was made for, and views of the data source's arrays. The
// arrays belong to the data source and are refilled in place by the hub's next refresh; take a
// snapshot (DepthSource::Get...Snapshot) to keep them. Without a data source, or before its first
// image, Initialized is false, the arrays are empty and the unprojector converts nothing.
//
// A frame does not refresh anything: it shows what the hub's last frame step (or a later lazy read)
// acquired. The depth array is refreshed every step; the raw depth array only when a target or
// AlwaysUpdateRawDepth asks for it (read DepthSource::RawDepthArray() to acquire it on demand).
#include <cstdint>
#include <vector>

#include "core/math.hpp"
#include "depth/depth_unprojector.hpp"
#include "engine/input.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron {

struct DepthFrame {
  bool Initialized = false;
  CameraIntrinsics Intrinsics;
  Mat4 LocalToWorld{1.0f};
  Mat4 ScreenRotation{1.0f};
  // The orientation ScreenRotation was made for (Unknown before the hub's first step).
  ScreenOrientation Orientation = ScreenOrientation::Unknown;
  const std::vector<std::int16_t>* Depth = &Empty16();
  const std::vector<std::int16_t>* RawDepth = &Empty16();
  const std::vector<std::uint8_t>* Confidence = &Empty8();

  int Width() const { return Intrinsics.ImageDimensions.x; }
  int Height() const { return Intrinsics.ImageDimensions.y; }

  // Metres at depth pixel (x, y) of `depthArray` (this frame's Depth or RawDepth, or a snapshot of
  // the current size): 0 outside the image, past the array's end, or before the first image. The
  // same as the hub's GetDepthFromXY, without its per-call checks of the hub.
  float DepthMetresAt(int x, int y, const std::vector<std::int16_t>& depthArray) const {
    if (!Initialized || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0.0f;
    const std::size_t i = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * Width();
    return i < depthArray.size() ? static_cast<float>(depthArray[i]) * kDepthMillimetresToMetres
                                 : 0.0f;
  }

  // The batch conversion of this frame's pixels to world points.
  DepthUnprojector Unprojector() const {
    if (!Initialized) return {};
    return DepthUnprojector(Intrinsics.FocalLength, Intrinsics.PrincipalPoint,
                            Intrinsics.ImageDimensions, LocalToWorld);
  }

  static const std::vector<std::int16_t>& Empty16() {
    static const std::vector<std::int16_t> empty;
    return empty;
  }
  static const std::vector<std::uint8_t>& Empty8() {
    static const std::vector<std::uint8_t> empty;
    return empty;
  }
};

}  // namespace kelvaron
