#pragma once
// Rays, planes and the camera-frustum tests built on them.
#include <array>
#include <span>

#include "core/math.hpp"

namespace kelvaron {

// A half-line from origin along a unit direction.
struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};

  Ray() = default;
  // The direction is normalised (a zero direction stays zero).
  Ray(const Vec3& _origin, const Vec3& _direction);
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The points p with dot(normal, p) + distance == 0; `normal` has unit length, so `distance` is the
// plane's signed distance from the origin measured against the normal (negated).
struct Plane {
  Vec3 normal{0.0f};
  float distance = 0.0f;

  Plane() = default;
  // The normal is normalised.
  Plane(const Vec3& _normal, float _distance);
  // Through `point`, facing `_normal`.
  Plane(const Vec3& _normal, const Vec3& point);
  // Through three points; the normal is cross(b - a, c - a), normalised.
  Plane(const Vec3& a, const Vec3& b, const Vec3& c);

  // Positive on the side the normal points to.
  float GetDistanceToPoint(const Vec3& p) const { return glm::dot(normal, p) + distance; }
  bool GetSide(const Vec3& p) const { return GetDistanceToPoint(p) > 0.0f; }
  bool SameSide(const Vec3& a, const Vec3& b) const { return GetSide(a) == GetSide(b); }
  Vec3 ClosestPointOnPlane(const Vec3& p) const { return p - normal * GetDistanceToPoint(p); }
  Plane Flipped() const { return Plane(-normal, -distance); }

  // Distance along the ray to the plane in `enter`. True only when the ray meets the plane in
  // front of its origin; a ray pointing away leaves the negative distance in `enter`, and a ray
  // parallel to the plane leaves 0.
  bool Raycast(const Ray& ray, float& enter) const;
};

// Order of the planes that CalculateFrustumPlanes returns.
enum FrustumPlane {
  kFrustumLeft,
  kFrustumRight,
  kFrustumBottom,
  kFrustumTop,
  kFrustumNear,
  kFrustumFar
};

// The six planes bounding what a camera sees, from its projection * world-to-camera matrix (or a
// projection alone, for view space); normals point inward, so points inside are at positive
// distances. Works for perspective and orthographic projections into OpenGL clip space.
std::array<Plane, 6> CalculateFrustumPlanes(const Mat4& viewProjection);

// True if the box is inside or intersects the volume bounded by the planes (normals inward). Like
// every plane test it is conservative: a box just outside a corner of a frustum may read as
// inside, never the other way round.
bool TestPlanesAABB(std::span<const Plane> planes, const Bounds& bounds);

}  // namespace kelvaron
