#include "depth/view_measure.hpp"

#include <algorithm>
#include <vector>

#include "depth/current_ar_session.hpp"
#include "depth/depth_source.hpp"
#include "platform/ar/ar_frame.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron::view_measure {
namespace {

// Screen points sampled per axis for the median: enough for a stable value, cheap at any size.
constexpr int kGrid = 24;
// Depth pixels searched around a screen point for one with depth.
constexpr int kSearchRadius = 3;

float DepthAtScreen(Vec2 uv) {
  return DepthSource::GetDepthFromUV(DepthSource::ScreenToDepthUV(uv), DepthSource::DepthArray());
}

// The depth array reaches the CPU through the runtime's C library: without its session there is
// none to measure (and asking would only log that it is missing).
bool Ready() {
  const IArSession* session = CurrentArSession();
  // A session that is not tracking (starting, or switching to a recording) has no images yet.
  return session && session->NativeSession() && session->Status() == SessionStatus::Tracking &&
         session->Frame().CameraTrackingState() == TrackingState::Tracking &&
         DepthSource::Initialized() &&
         DepthSource::DepthWidth() > 0 && !DepthSource::DepthArray().empty();
}

}  // namespace

std::optional<float> MedianDepthM(float validShareAtLeast) {
  if (!Ready()) return std::nullopt;
  std::vector<float> depths;
  depths.reserve(kGrid * kGrid);
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i) {
      const float d = DepthAtScreen({(i + 0.5f) / kGrid, (j + 0.5f) / kGrid});
      if (d > 0.0f) depths.push_back(d);
    }
  if (depths.empty() ||
      static_cast<float>(depths.size()) < validShareAtLeast * static_cast<float>(kGrid * kGrid))
    return std::nullopt;
  auto middle = depths.begin() + static_cast<std::ptrdiff_t>(depths.size() / 2);
  std::nth_element(depths.begin(), middle, depths.end());
  return *middle;
}

std::optional<float> DepthUnderScreenUV(Vec2 uv) {
  if (!Ready()) return std::nullopt;
  const Vec2i centre = DepthSource::DepthUVtoXY(DepthSource::ScreenToDepthUV(uv));
  const std::vector<std::int16_t>& depth = DepthSource::DepthArray();
  // Rings outwards, so the nearest pixel with depth wins.
  for (int r = 0; r <= kSearchRadius; ++r)
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const float d = DepthSource::GetDepthFromXY(centre.x + dx, centre.y + dy, depth);
        if (d > 0.0f) return d;
      }
  return std::nullopt;
}

float ScaleFor(float measuredM, float authoredM, float minScale, float maxScale) {
  if (!(measuredM > 0.0f) || !(authoredM > 0.0f)) return std::clamp(1.0f, minScale, maxScale);
  return std::clamp(measuredM / authoredM, minScale, maxScale);
}

}  // namespace kelvaron::view_measure
