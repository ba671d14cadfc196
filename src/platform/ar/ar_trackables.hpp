#pragma once
// What the AR runtime tracks in the world besides the camera: detected planes, feature points
// (the points that hit tests find on textured surfaces), and the anchors that pin poses to them.
// The runtime owns them all; the pointers it hands out stay valid while the session lives, and a
// plane that stops being tracked (for example because another plane absorbed it) is never freed,
// only stopped.
#include <cstdint>
#include <vector>

#include "platform/ar/ar_types.hpp"

namespace kelvaron {

class IArAnchor;

class IArTrackable {
 public:
  virtual ~IArTrackable() = default;
  virtual TrackingState GetTrackingState() const = 0;
  // Anchors created on this trackable, oldest first; the list is cleared first.
  virtual void GetAllAnchors(std::vector<const IArAnchor*>& anchors) const = 0;
};

enum class DetectedPlaneType { HorizontalUpwardFacing, HorizontalDownwardFacing, Vertical };
const char* ToString(DetectedPlaneType type);

class IArDetectedPlane : public IArTrackable {
 public:
  // The plane's centre; the pose's +Y is the plane's normal (the side it was seen from), +X and
  // +Z lie in the plane along its extents.
  virtual Pose CenterPose() const = 0;
  // Size along the centre pose's X and Z.
  virtual float ExtentX() const = 0;
  virtual float ExtentZ() const = 0;
  virtual DetectedPlaneType PlaneType() const = 0;
  // The plane that has absorbed this one (which then stops tracking), or null.
  virtual const IArDetectedPlane* SubsumedBy() const = 0;
  // The boundary in world space, convex, counter-clockwise seen from the normal's side; the list
  // is cleared first.
  virtual void GetBoundaryPolygon(std::vector<Vec3>& polygon) const = 0;
};

class IArFeaturePoint : public IArTrackable {
 public:
  // +Y along the surface normal where the point was found with one.
  virtual Pose GetPose() const = 0;
};

class IArAnchor {
 public:
  virtual ~IArAnchor() = default;
  virtual Pose GetPose() const = 0;
  virtual TrackingState GetTrackingState() const = 0;
  virtual const IArTrackable* Trackable() const = 0;
};

// Which trackables a query returns: all, those detected in the current frame, or those that
// changed in the current frame (new ones included).
enum class TrackableQueryFilter { All, New, Updated };

// What a hit test may hit, as flags.
enum class TrackableHitFlags : std::uint32_t {
  None = 0,
  PlaneWithinPolygon = 1,
  PlaneWithinBounds = 2,
  PlaneWithinInfinity = 4,
  FeaturePoint = 8,
  FeaturePointWithSurfaceNormal = 16,
  Default = PlaneWithinPolygon | FeaturePointWithSurfaceNormal,
};
constexpr TrackableHitFlags operator|(TrackableHitFlags a, TrackableHitFlags b) {
  return TrackableHitFlags(std::uint32_t(a) | std::uint32_t(b));
}
constexpr TrackableHitFlags operator&(TrackableHitFlags a, TrackableHitFlags b) {
  return TrackableHitFlags(std::uint32_t(a) & std::uint32_t(b));
}
constexpr bool Any(TrackableHitFlags f) {
  return f != TrackableHitFlags::None;
}

// One hit of a hit test: where, how far along the ray, on what, and which flag it matched. On a
// plane the pose's rotation is the plane's (its +Y the normal); on a feature point with a
// surface normal, +Y is that normal.
struct ArHit {
  Pose pose;
  float distance = 0.0f;
  const IArTrackable* trackable = nullptr;
  TrackableHitFlags flags = TrackableHitFlags::None;
  const IArDetectedPlane* Plane() const { return dynamic_cast<const IArDetectedPlane*>(trackable); }
};

}  // namespace kelvaron
