#pragma once
// Scene-wide physics queries and settings, for the current engine's simulation (Engine::Current).
// Without a simulation ray casts hit nothing and gravity reads as its default.
#include <limits>
#include <vector>

#include "core/geometry.hpp"
#include "engine/physics/physics_layers.hpp"
#include "engine/physics/raycast_hit.hpp"

namespace kelvaron {

class Engine;
class PhysicsScene;

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static inline const Vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};

  // The nearest collider along the ray within `maxDistance`; fills `hit` and returns true.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = LayerMask::kDefaultRaycastLayers);
  static bool Raycast(const Ray& ray, float maxDistance = kInfinity,
                      int layerMask = LayerMask::kDefaultRaycastLayers);
  // Every collider along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = LayerMask::kDefaultRaycastLayers);

  static Vec3 Gravity();
  static void SetGravity(const Vec3& gravity);

  // The simulation that these calls use, or null.
  static PhysicsScene* Scene();
};

}  // namespace kelvaron
