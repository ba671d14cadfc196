// The tracer against answers worked out by hand: where a ray meets each kind of surface, the
// normal there and the surface coordinates that patterns and textures read. The ground truth of
// the other tests casts through this same tracer, so an error here would be invisible to them.
#include "backends/vimbra/world_tracer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Surface Shape(ShapeType type, Vec3 position, Quat rotation = Quat(1, 0, 0, 0)) {
  Surface s;
  s.type = type;
  s.pose.position = position;
  s.pose.rotation = rotation;
  return s;
}

struct Case {
  std::string name;
  Surface surface;
  Vec3 origin, direction;
  float distance;  // < 0: a miss
  Vec3 normal;     // world, facing the ray
  Vec2 uv;
  Vec3 local;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  Surface box = Shape(ShapeType::Box, {0, 0, 5});
  box.size = {2, 4, 6};
  // The near face z = 2 (local z = -3); u and v run along local x and y from the face's corner.
  cases.push_back(
      {"box face", box, {0.5f, 1, 0}, {0, 0, 1}, 2, {0, 0, -1}, {1.5f, 3}, {0.5f, 1, -3}});
  cases.push_back({"box, direction not unit", box, {0.5f, 1, 0}, {0, 0, 7}, 2, {0, 0, -1},
                   {1.5f, 3}, {0.5f, 1, -3}});
  // From inside, the far face; the normal still faces the ray.
  cases.push_back({"box from inside", box, {0, 0, 5}, {0, 1, 0}, 2, {0, -1, 0}, {1, 3}, {0, 2, 0}});
  cases.push_back({"box missed beside", box, {1.5f, 0, 0}, {0, 0, 1}, -1, {}, {}, {}});
  // Turned a quarter about y: local +x points along world -z, so the face at world z = 4 is
  // local x = +1, and its u runs along local z (world x).
  Surface turned = Shape(ShapeType::Box, {0, 0, 5}, math::AngleAxis(90, {0, 1, 0}));
  turned.size = {2, 4, 6};
  cases.push_back({"turned box", turned, {0.5f, 1, 0}, {0, 0, 1}, 4, {0, 0, -1}, {3.5f, 3},
                   {1, 1, 0.5f}});

  Surface plane = Shape(ShapeType::Plane, {0, 1, 0});
  plane.size = {4, 0, 2};
  cases.push_back({"plane from above", plane, {0.5f, 3, 0.25f}, {0, -1, 0}, 2, {0, 1, 0},
                   {2.5f, 1.25f}, {0.5f, 0, 0.25f}});
  cases.push_back({"plane from below", plane, {0.5f, -1, 0.25f}, {0, 1, 0}, 2, {0, -1, 0},
                   {2.5f, 1.25f}, {0.5f, 0, 0.25f}});
  cases.push_back({"plane missed past its edge", plane, {2.5f, 3, 0}, {0, -1, 0}, -1, {}, {}, {}});

  Surface sphere = Shape(ShapeType::Sphere, {0, 0, 4});
  sphere.radius = 1;
  const float s = std::sqrt(0.75f);
  // u = atan2(n.z, n.x) r along the equator, v = asin(n.y) r up from it.
  cases.push_back({"sphere head on", sphere, {0, 0, 0}, {0, 0, 1}, 3, {0, 0, -1}, {-kPi / 2, 0},
                   {0, 0, -1}});
  cases.push_back({"sphere off axis", sphere, {0, 0.5f, 0}, {0, 0, 1}, 4 - s, {0, 0.5f, -s},
                   {-kPi / 2, kPi / 6}, {0, 0.5f, -s}});
  cases.push_back({"sphere from its centre", sphere, {0, 0, 4}, {1, 0, 0}, 1, {-1, 0, 0}, {0, 0},
                   {1, 0, 0}});
  cases.push_back({"sphere missed", sphere, {0, 1.01f, 0}, {0, 0, 1}, -1, {}, {}, {}});

  Surface cylinder = Shape(ShapeType::Cylinder, {0, 0, 5});
  cylinder.radius = 0.5f;
  cylinder.height = 2;
  // Side: u = atan2(z, x) r around the axis, v = y + h / 2 up from the bottom cap.
  cases.push_back({"cylinder side", cylinder, {0, 0.3f, 0}, {0, 0, 1}, 4.5f, {0, 0, -1},
                   {-kPi / 4, 1.3f}, {0, 0.3f, -0.5f}});
  // Caps: u, v = x + r, z + r.
  cases.push_back({"cylinder top cap", cylinder, {0.2f, 5, 5.1f}, {0, -1, 0}, 4, {0, 1, 0},
                   {0.7f, 0.6f}, {0.2f, 1, 0.1f}});
  cases.push_back({"cylinder bottom cap from inside", cylinder, {0, 0, 5}, {0, -1, 0}, 1,
                   {0, 1, 0}, {0.5f, 0.5f}, {0, -1, 0}});
  cases.push_back({"cylinder missed past the cap's rim", cylinder, {0.55f, 5, 5}, {0, -1, 0}, -1,
                   {}, {}, {}});

  Surface triangle = Shape(ShapeType::Mesh, {0, 0, 3});
  triangle.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  triangle.triangles = {{0, 1, 2}};
  // A face along z is mapped onto local x and y.
  cases.push_back({"triangle", triangle, {0.25f, 0.25f, 0}, {0, 0, 1}, 3, {0, 0, -1},
                   {0.25f, 0.25f}, {0.25f, 0.25f, 0}});
  cases.push_back({"triangle missed past its hypotenuse", triangle, {0.6f, 0.6f, 0}, {0, 0, 1},
                   -1, {}, {}, {}});
  return cases;
}

void ExpectNear(const Vec3& got, const Vec3& want, const std::string& what) {
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], 1e-4f) << what << " [" << a << "]";
}

TEST(WorldTracer, AnalyticShapesMeetClosedFormAnswers) {
  ASSERT_LT(glm::distance(math::AngleAxis(90, {0, 1, 0}) * Vec3(1, 0, 0), Vec3(0, 0, -1)), 1e-5f);
  for (const Case& c : Cases()) {
    auto world = std::make_shared<World>();
    world->materials.emplace_back();
    world->surfaces.push_back(c.surface);
    // Through the tracer's own hierarchy, through Embree's (shapes as candidates), and with
    // meshes as Embree's triangles.
    for (int way = 0; way < 3; ++way) {
      TracerOptions options;
      options.embreeShapes = way == 1;
      options.embreeMinTriangles = way == 2 ? 1 : 0;
      const WorldTracer tracer(world, options);
      const std::string name = c.name + (way == 0 ? "" : way == 1 ? " (Embree)" : " (triangles)");
      const RayHit hit = tracer.Cast(c.origin, c.direction);
      if (c.distance < 0) {
        EXPECT_FALSE(hit.hit) << name;
        continue;
      }
      ASSERT_TRUE(hit.hit) << name;
      EXPECT_EQ(hit.surface, 0) << name;
      EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << name;
      ExpectNear(hit.point, c.origin + glm::normalize(c.direction) * c.distance, name + " point");
      ExpectNear(hit.normal, glm::normalize(c.normal), name + " normal");
      ExpectNear(hit.localPoint, c.local, name + " local point");
      EXPECT_NEAR(hit.surfaceUv.x, c.uv.x, 1e-4f) << name << " u";
      EXPECT_NEAR(hit.surfaceUv.y, c.uv.y, 1e-4f) << name << " v";
      // A limit short of the surface sees nothing; one just past it sees the same hit.
      EXPECT_FALSE(tracer.Cast(c.origin, c.direction, c.distance * 0.999f).hit) << name;
      EXPECT_TRUE(tracer.Cast(c.origin, c.direction, c.distance * 1.001f).hit) << name;
      // A packet of rays sees what each sees alone.
      const Vec3 dirs[2] = {c.direction, c.direction};
      RayHit pair[2];
      tracer.Cast(c.origin, dirs, 2, pair);
      EXPECT_EQ(pair[1].surface, hit.surface) << name;
      EXPECT_EQ(pair[1].distance, hit.distance) << name;
    }
  }
}

// Primitives with one bounding box give the surface-area heuristic nothing to choose between:
// every split costs about the same, and it peels off a few primitives per level. Here 999 unit
// cubes and the cylinder inscribed in them (the same box), which alone meets a horizontal
// diagonal ray from the centre at its radius. A tree as deep as that chain once overflowed the
// traversal's stack, which then dropped the subtrees below and cast through the cylinder.
TEST(WorldTracer, PrimitivesThatShareOneBoundKeepTheTreeShallowAndWhole) {
  auto world = std::make_shared<World>();
  world->materials.emplace_back();
  constexpr int kCubes = 999;
  for (int i = 0; i < kCubes; ++i) {
    Surface cube = Shape(ShapeType::Box, {0, 0, 0});
    cube.size = Vec3(1);
    world->surfaces.push_back(cube);
  }
  Surface can = Shape(ShapeType::Cylinder, {0, 0, 0});
  can.radius = 0.5f;
  can.height = 1;
  world->surfaces.push_back(can);
  TracerOptions own;
  own.embreeShapes = false;
  const WorldTracer tracer(world, own);
  EXPECT_LT(tracer.TreeDepth(), 64);
  for (const Vec3& dir : {Vec3(1, 0, 1), Vec3(-1, 0, 1), Vec3(1, 0.2f, -1)}) {
    const RayHit hit = tracer.Cast({0, 0, 0}, dir);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.surface, kCubes);
    EXPECT_NEAR(hit.distance, 0.5f * glm::length(dir) / glm::length(Vec2(dir.x, dir.z)), 1e-5f);
  }
}

}  // namespace
}  // namespace kelvaron::vimbra
