#pragma once
// Ray casting against a world's surfaces, through a bounding volume hierarchy. The camera image,
// the depth sensor and the ground truth all see the world through this.
#include <limits>
#include <memory>
#include <vector>

#include "backends/vimbra/world.hpp"
#include "core/math.hpp"

namespace kelvaron::vimbra {

struct RayHit {
  bool hit = false;
  float distance = 0.0f;  // along the (unit) ray direction
  Vec3 point{0.0f};       // world
  Vec3 normal{0.0f};      // world, unit, on the side the ray came from
  Vec3 localPoint{0.0f};  // in the surface's own frame, for solid patterns
  Vec2 surfaceUv{0.0f};   // metres along the surface, for flat patterns and textures
  int surface = -1;       // index into World::surfaces
};

class WorldTracer {
 public:
  explicit WorldTracer(std::shared_ptr<const World> world);

  // The nearest surface along origin + t * direction for t in (0, maxDistance]; `direction` need
  // not be unit length (distances are measured along its unit vector).
  RayHit Cast(const Vec3& origin, const Vec3& direction,
              float maxDistance = std::numeric_limits<float>::infinity()) const;

  const World& GetWorld() const { return *world_; }
  std::size_t PrimitiveCount() const { return primitives_.size(); }

 private:
  struct Primitive {
    ShapeType type = ShapeType::Box;
    int surface = 0;
    Vec3 center{0.0f};
    Quat rotation{1, 0, 0, 0};
    glm::mat3 toLocal{1.0f};  // inverse rotation, as a matrix for speed
    Vec3 half{0.0f};  // box: half extents; plane: (x, 0, z) halves; sphere: (r); cylinder: (r, h/2)
    Vec3 v0{0.0f}, e1{0.0f}, e2{0.0f};  // triangle (world)
    Vec3 lo{0.0f}, hi{0.0f};            // world bounds
  };
  struct Node {
    Vec3 lo{0.0f}, hi{0.0f};
    int first = 0;  // leaf: first primitive; inner: index of the left child
    int count = 0;  // leaf: primitives; inner: 0 (the right child follows the left subtree)
    int right = 0;
  };

  void AddSurface(int index, const Surface& surface);
  int Build(int first, int count);
  // Distance to the primitive along a unit ray, or infinity.
  float Intersect(const Primitive& p, const Vec3& origin, const Vec3& dir) const;

  std::shared_ptr<const World> world_;
  std::vector<Primitive> primitives_;
  std::vector<Node> nodes_;
};

}  // namespace kelvaron::vimbra
