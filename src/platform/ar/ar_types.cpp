/*
 * Conversions for poses and display coordinates, a status check and the printable names of the AR
 * enums. Each function depends only on its arguments and the object it is called on and keeps no
 * state, so calls may come in any order. The names are string literals: callers may keep the
 * pointers and must not free them.
 */
#include "platform/ar/ar_types.hpp"

#include "core/math_ops.hpp"
#include "platform/ar/ar_recording.hpp"
#include "platform/ar/ar_trackables.hpp"

namespace kelvaron {

Mat4 Pose::ToMatrix() const {
  return math::Trs(position, rotation);
}

// Undoes TransformPoint in reverse order: the position comes off first, then the rotation. For a
// pose at (1, 0, 0) whose Forward() is +X, world point (3, 0, 0) becomes (2, 0, 0), then local (0,
// 0, 2).
Vec3 Pose::InverseTransformPoint(const Vec3& world) const {
  return math::Inverse(rotation) * (world - position);
}

Vec2 DisplayUvs::At(Vec2 screenUv) const {
  // Blends along u on both edges, then along v between the results. With TopLeft.y = 1 and
  // BottomLeft.y = 0, screen UV (0, 0.25) gives y = 0.75. Inputs are not clamped, so values
  // outside 0..1 extrapolate.
  const Vec2 top = TopLeft + (TopRight - TopLeft) * screenUv.x;
  const Vec2 bottom = BottomLeft + (BottomRight - BottomLeft) * screenUv.x;
  return top + (bottom - top) * screenUv.y;
}

bool IsValid(SessionStatus status) {
  switch (status) {
    case SessionStatus::Initializing:
    case SessionStatus::Tracking:
    case SessionStatus::LostTracking:
    case SessionStatus::NotTracking:
      return true;
    // A paused session (NotTracking) counts as valid above; a status added later is invalid until
    // it is listed there.
    default:
      return false;
  }
}

const char* ToString(SessionStatus status) {
  switch (status) {
    case SessionStatus::None:
      return "None";
    case SessionStatus::Initializing:
      return "Initializing";
    case SessionStatus::Tracking:
      return "Tracking";
    case SessionStatus::LostTracking:
      return "LostTracking";
    case SessionStatus::NotTracking:
      return "NotTracking";
    case SessionStatus::ErrorSessionConfigurationNotSupported:
      return "ErrorSessionConfigurationNotSupported";
    case SessionStatus::FatalError:
      return "FatalError";
  }
  return "Unknown";
}

const char* ToString(LightEstimationMode mode) {
  switch (mode) {
    case LightEstimationMode::Disabled:
      return "Disabled";
    case LightEstimationMode::AmbientIntensity:
      return "AmbientIntensity";
    case LightEstimationMode::EnvironmentalHdrWithoutReflections:
      return "EnvironmentalHdrWithoutReflections";
    case LightEstimationMode::EnvironmentalHdrWithReflections:
      return "EnvironmentalHdrWithReflections";
  }
  return "Unknown";
}

const char* ToString(DetectedPlaneType type) {
  switch (type) {
    case DetectedPlaneType::HorizontalUpwardFacing:
      return "HorizontalUpwardFacing";
    case DetectedPlaneType::HorizontalDownwardFacing:
      return "HorizontalDownwardFacing";
    case DetectedPlaneType::Vertical:
      return "Vertical";
  }
  return "Unknown";
}

const char* ToString(ArRecordingStatus status) {
  switch (status) {
    case ArRecordingStatus::None: return "None";
    case ArRecordingStatus::Ok: return "Ok";
    case ArRecordingStatus::IoError: return "IoError";
  }
  return "Unknown";
}

const char* ToString(ArPlaybackStatus status) {
  switch (status) {
    case ArPlaybackStatus::None: return "None";
    case ArPlaybackStatus::Ok: return "Ok";
    case ArPlaybackStatus::IoError: return "IoError";
    case ArPlaybackStatus::Finished: return "Finished";
  }
  return "Unknown";
}

}  // namespace kelvaron
