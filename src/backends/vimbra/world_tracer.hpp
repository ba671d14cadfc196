#pragma once
// Ray casting against a world's surfaces. The camera image, the depth sensor and the ground truth
// all see the world through this. Meshes of many triangles (scans) go to an Embree scene as
// triangles, which builds them several times faster and casts one and a half to two times as many
// rays a second on them (bench/vimbra/scanned_world_bench.cpp). Shapes and small meshes are
// intersected by the tracer's own closed-form code, their candidates found by Embree's hierarchy
// too (TracerOptions::embreeShapes), or by the tracer's own bounding volume hierarchy: the same
// hits either way, but Embree traces packets of coherent rays (neighbouring pixels) together.
#include <limits>
#include <memory>
#include <vector>

#include "backends/vimbra/embree_mesh_scene.hpp"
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
  int triangle = -1;      // mesh surfaces: the triangle hit
  bool hasColor = false;  // mesh surfaces with vertex colours:
  Vec3 color{1.0f};       //   the colour interpolated at the hit (linear albedo)
};

struct TracerOptions {
  // Meshes of at least this many triangles go to Embree; 0 disables Embree (everything in the
  // tracer's own hierarchy, for comparisons).
  std::size_t embreeMinTriangles = 256;
  // The remaining primitives (shapes, small meshes' triangles) are found through Embree's
  // hierarchy too, as candidates that the tracer intersects exactly as in its own. Ray by ray
  // that is as fast as the own hierarchy; in packets of 16 neighbouring pixels the camera image
  // runs 1.45 times as fast (bench/vimbra/frame_generation_bench.cpp, BM_CameraImage). Off, they
  // sit in the tracer's own hierarchy and packets are cast ray by ray.
  bool embreeShapes = true;
};

class WorldTracer {
 public:
  explicit WorldTracer(std::shared_ptr<const World> world, const TracerOptions& options = {});
  ~WorldTracer();

  // The nearest surface along origin + t * direction for t in (0, maxDistance]; `direction` need
  // not be unit length (distances are measured along its unit vector).
  RayHit Cast(const Vec3& origin, const Vec3& direction,
              float maxDistance = std::numeric_limits<float>::infinity()) const;

  // Cast() of up to kPacket rays from one origin at once (`hits` as many): the same hits, traced
  // as a packet where the surfaces are all in Embree (the default), one by one otherwise.
  static constexpr int kPacket = EmbreeMeshScene::kPacket;
  void Cast(const Vec3& origin, const Vec3* directions, int count, RayHit* hits) const;

  const World& GetWorld() const { return *_world; }
  // Primitives in the own hierarchy, and triangles given to Embree.
  std::size_t PrimitiveCount() const { return _primitives.size(); }
  std::size_t EmbreeTriangleCount() const { return _embreeTriangles; }
  // Levels of the own hierarchy below the root (0: the root is a leaf, or there is none).
  int TreeDepth() const { return _depth; }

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
    int triangle = -1;                  // mesh: index within its surface
  };
  struct Node {
    Vec3 lo{0.0f}, hi{0.0f};
    int first = 0;  // leaf: first primitive; inner: index of the left child
    int count = 0;  // leaf: primitives; inner: 0 (the right child follows the left subtree)
    int right = 0;
  };

  void AddSurface(int index, const Surface& surface);
  // The hit details of Embree's hit `mesh` along the unit ray.
  void EmbreeDetail(const EmbreeMeshScene::Hit& mesh, const Vec3& origin, const Vec3& dir,
                    RayHit& hit) const;
  void AddEmbreeMesh(int index, const Surface& surface);
  // Fills in the surface details of a hit on triangle `triangle` of mesh surface `surface`.
  void MeshDetail(int surface, int triangle, const Vec3& v0, const Vec3& e1, const Vec3& e2,
                  RayHit& hit) const;
  // Builds the subtree of primitives [first, first + count) at `depth` (the root at 0).
  int Build(int first, int count, int depth);
  // Orders primitives [first, first + count) into two groups; returns the size of the first.
  int BinnedSplit(int first, int count);
  // Orders them into halves by centroid x; returns count / 2.
  int HalveSplit(int first, int count);
  // The nearest primitive of the own hierarchy within maxT (which it lowers to the hit), or -1.
  int NearestPrimitive(const Vec3& origin, const Vec3& dir, float& maxT) const;
  // Intersect() of primitive `index` of `tracer`, for Embree's candidates.
  static float IntersectPrimitive(const void* tracer, int index, const Vec3& origin,
                                  const Vec3& dir);
  // Fills in `hit` for primitive `nearest` hit at distance t.
  void Detail(int nearest, const Vec3& origin, const Vec3& dir, float t, RayHit& hit) const;
  // Distance to the primitive along a unit ray, or infinity.
  float Intersect(const Primitive& p, const Vec3& origin, const Vec3& dir) const;

  std::shared_ptr<const World> _world;
  std::vector<Primitive> _primitives;
  // Levels split by the surface-area heuristic; deeper ones halve, so that no tree of up to 2^31
  // primitives is deeper than the traversal's fixed stack holds.
  static constexpr int kSahDepth = 32;
  static constexpr int kStackSize = 64;
  std::vector<Node> _nodes;
  int _depth = 0;
  std::unique_ptr<EmbreeMeshScene> _embree;
  std::vector<int> _embreeSurface;  // Embree mesh -> surface index
  std::vector<std::vector<Vec3>> _embreeVertices;  // world space, per Embree mesh
  std::size_t _embreeTriangles = 0;
  int _shapeGeometry = -1;  // the Embree geometry of _primitives, when they are there
};

}  // namespace kelvaron::vimbra
