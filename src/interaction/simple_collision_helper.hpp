#pragma once
// Whether a virtual object intersects the real scene, judged from the current depth map only.
// An object is sampled at 13 points of its box collider (centre, bottom, middle and top layer
// corners), each projected with the main camera into the depth map. Static operations only.
//
// Points that project where the depth map has no value are left out of the count; an object none
// of whose points has depth tests as free (0). Without a main camera every point is InvalidDepth.
// Objects without a box collider are sampled as a box of size 0 at their origin.
#include <array>

#include "core/math.hpp"
#include "interaction/collision_results.hpp"

namespace kelvaron {

class SceneObject;

class SimpleCollisionHelper {
 public:
  SimpleCollisionHelper() = delete;

  // A point collides when it lies more than this far behind the depth-map surface (metres).
  static constexpr float _vertexCollisionThresholdInMeters = 0.12f;
  // Sample positions in half-extents from the box centre, in sampling order.
  static const std::array<Vec3, 13> _offsets;

  // The fraction (0..1) of the object's sample points, placed by `transform` (a local-to-world
  // matrix, not necessarily the object's own), that collide, among those with depth.
  static float TestCollision(const SceneObject& sceneObject, const Mat4& transform);
  // The 13 sample points in world space, in the order of _offsets.
  static std::array<Vec3, 13> GetVertices(const SceneObject& sceneObject, const Mat4& transform);
  static CollisionResults TestCollisionOnVertex(const Vec3& targetWorldPosition);
};

}  // namespace kelvaron
