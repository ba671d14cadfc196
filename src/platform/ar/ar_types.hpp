#pragma once
// Plain values that the AR runtime hands to its callers: poses, camera intrinsics, display UVs,
// the session's status and configuration.
#include <cstdint>

#include "core/math.hpp"

namespace kelvaron {

// A rigid transform in the engine world (left-handed, Y up, Z forward; metres).
struct Pose {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

  Vec3 Forward() const { return rotation * Vec3(0, 0, 1); }
  Vec3 Up() const { return rotation * Vec3(0, 1, 0); }
  Vec3 Right() const { return rotation * Vec3(1, 0, 0); }
  // Local-to-world matrix.
  Mat4 ToMatrix() const;
  // A point of the pose's local frame in the world.
  Vec3 TransformPoint(const Vec3& local) const { return position + rotation * local; }
  Vec3 InverseTransformPoint(const Vec3& world) const;
  friend bool operator==(const Pose&, const Pose&) = default;
};

// Intrinsics of an image in pixels: an image pixel (column, row) looks along the direction
// ((column - principalPoint.x) / focalLength.x, -(row - principalPoint.y) / focalLength.y, 1) of
// the image's camera frame (x right, y up, z forward); pixel centres sit at whole coordinates.
struct CameraIntrinsics {
  Vec2 FocalLength{0.0f};
  Vec2 PrincipalPoint{0.0f};
  Vec2i ImageDimensions{0};
  friend bool operator==(const CameraIntrinsics&, const CameraIntrinsics&) = default;
};

// The camera-texture coordinates shown at the screen's corners. TopLeft and TopRight belong to
// screen v = 0 and BottomLeft and BottomRight to v = 1, where screen v runs from the bottom edge
// (v = 0) to the top edge (v = 1) as engine screen coordinates do; Left is u = 0, Right u = 1. In
// other words the names count display rows from row 0, and display row 0 is the engine screen's
// bottom row. Texture coordinates are those of the camera texture, which the depth images share:
// u = x / (width - 1), v = y / (height - 1) in depth pixels, row 0 first.
struct DisplayUvs {
  Vec2 TopLeft{0.0f};
  Vec2 TopRight{0.0f};
  Vec2 BottomLeft{0.0f};
  Vec2 BottomRight{0.0f};
  // The texture coordinate shown at screen UV (u, v): bilinear in the four corners.
  Vec2 At(Vec2 screenUv) const;
};

enum class SessionStatus {
  None,          // no session
  Initializing,  // starting; no tracking yet
  Tracking,
  LostTracking,  // running, but the camera pose is not known
  NotTracking,   // paused
  ErrorSessionConfigurationNotSupported,
  FatalError,
};
// Whether the status describes a working session (not None and not an error).
bool IsValid(SessionStatus status);
// Whether the camera pose is being tracked.
inline bool IsTracking(SessionStatus status) {
  return status == SessionStatus::Tracking;
}
const char* ToString(SessionStatus status);

enum class TrackingState { Tracking, Paused, Stopped };

enum class LightEstimationMode {
  Disabled,
  AmbientIntensity,
  EnvironmentalHdrWithoutReflections,
  EnvironmentalHdrWithReflections,
};
const char* ToString(LightEstimationMode mode);

enum class DepthMode { Disabled, Automatic };

// What the app asks of the session; applied when assigned back to the session.
struct ArSessionConfig {
  LightEstimationMode LightEstimation = LightEstimationMode::AmbientIntensity;
  DepthMode Depth = DepthMode::Automatic;
  friend bool operator==(const ArSessionConfig&, const ArSessionConfig&) = default;
};

}  // namespace kelvaron
