#include "core/geometry.hpp"

#include <cmath>

namespace kelvaron {

namespace {

Vec3 NormalizedOrZero(const Vec3& v) {
  const float len = glm::length(v);
  return len > 0.0f ? v / len : Vec3(0.0f);
}

// Plane a x + b y + c z + d = 0 scaled so that (a, b, c) has unit length.
Plane FromCoefficients(const Vec4& abcd) {
  const float len = glm::length(Vec3(abcd));
  if (len == 0.0f) return Plane();
  Plane p;
  p.normal = Vec3(abcd) / len;
  p.distance = abcd.w / len;
  return p;
}

}  // namespace

Ray::Ray(const Vec3& _origin, const Vec3& _direction)
    : origin(_origin), direction(NormalizedOrZero(_direction)) {}

Plane::Plane(const Vec3& _normal, float _distance)
    : normal(NormalizedOrZero(_normal)), distance(_distance) {}

Plane::Plane(const Vec3& _normal, const Vec3& point)
    : normal(NormalizedOrZero(_normal)), distance(-glm::dot(normal, point)) {}

Plane::Plane(const Vec3& a, const Vec3& b, const Vec3& c) : Plane(glm::cross(b - a, c - a), a) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float along = glm::dot(ray.direction, normal);
  const float toPlane = -GetDistanceToPoint(ray.origin);
  if (std::fabs(along) < 1e-7f) {
    enter = 0.0f;
    return false;
  }
  enter = toPlane / along;
  return enter > 0.0f;
}

std::array<Plane, 6> CalculateFrustumPlanes(const Mat4& m) {
  // A clip-space point (x, y, z, w) is inside when -w <= x, y, z <= w; with clip = M * p each
  // bound is a plane in p built from the rows of M. GLM indexes m[column][row].
  auto row = [&m](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  return {FromCoefficients(r3 + r0), FromCoefficients(r3 - r0), FromCoefficients(r3 + r1),
          FromCoefficients(r3 - r1), FromCoefficients(r3 + r2), FromCoefficients(r3 - r2)};
}

bool TestPlanesAABB(std::span<const Plane> planes, const Bounds& bounds) {
  for (const Plane& p : planes) {
    // The box corner furthest along the normal decides: if even it is behind, all are.
    const float reach = glm::dot(bounds.extents, glm::abs(p.normal));
    if (p.GetDistanceToPoint(bounds.center) + reach < 0.0f) return false;
  }
  return true;
}

}  // namespace kelvaron
