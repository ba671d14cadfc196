// Costs of the Bullet physics world: building versus refitting a depth-mesh-sized collider, and
// stepping a room of resting boxes.
#include <benchmark/benchmark.h>

#include <vector>

#include "backends/physics/bullet_physics_world.hpp"
#include "backends/physics/bullet_triangle_mesh.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/physics/raycast_hit.hpp"
#include "engine/physics/rigidbody.hpp"

namespace kelvaron {
namespace {

// The collision grid of a 160 x 120 depth image: 80 x 60 vertices 5 cm apart, bumpy like depth.
void DepthGrid(float phase, std::vector<Vec3>& vertices, std::vector<std::uint32_t>& indices) {
  const int w = 80, h = 60;
  vertices.clear();
  indices.clear();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      vertices.emplace_back(x * 0.05f, 0.1f * std::sin(0.3f * x + phase) * std::cos(0.2f * y),
                            y * 0.05f);
  for (int y = 0; y + 1 < h; ++y)
    for (int x = 0; x + 1 < w; ++x) {
      auto k = static_cast<std::uint32_t>(y * w + x);
      indices.insert(indices.end(), {k, k + w, k + 1, k + 1, k + w, k + w + 1});
    }
}

void BM_MeshColliderBuild(benchmark::State& state) {
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> indices, reversed;
  DepthGrid(0, vertices, indices);
  reversed.assign(indices.rbegin(), indices.rend());
  BulletTriangleMesh mesh;
  bool flip = false;
  for (auto _ : state) {
    // Other triangles every time: a full build.
    mesh.Update(vertices, flip ? reversed : indices, Vec3(1.0f));
    flip = !flip;
    benchmark::DoNotOptimize(mesh.Shape());
  }
}
BENCHMARK(BM_MeshColliderBuild)->Unit(benchmark::kMillisecond);

void BM_MeshColliderRefit(benchmark::State& state) {
  std::vector<Vec3> a, b;
  std::vector<std::uint32_t> indices;
  DepthGrid(1, b, indices);
  DepthGrid(0, a, indices);
  BulletTriangleMesh mesh;
  mesh.Update(a, indices, Vec3(1.0f));
  bool flip = false;
  for (auto _ : state) {
    // The same triangles with moved vertices: a refit.
    mesh.Update(flip ? a : b, indices, Vec3(1.0f));
    flip = !flip;
    benchmark::DoNotOptimize(mesh.Shape());
  }
}
BENCHMARK(BM_MeshColliderRefit)->Unit(benchmark::kMillisecond);

// The whole refresh as the depth collider does it: new vertices on the component, then a step that
// refits the tree and the world's bounds, and wakes what rests on it.
void BM_MeshColliderRefreshInWorld(benchmark::State& state) {
  Engine engine;
  engine.CreateScene("Bench");
  BulletPhysicsWorld physics(engine);
  std::vector<Vec3> a, b;
  std::vector<std::uint32_t> indices;
  DepthGrid(1, b, indices);
  DepthGrid(0, a, indices);
  auto* collider = engine.CreateObject("ColliderMesh")->AddComponent<MeshCollider>();
  collider->SetTriangles(a, indices);
  physics.Step(0.02f);
  bool flip = false;
  for (auto _ : state) {
    collider->SetTriangles(flip ? a : b, indices);
    flip = !flip;
    physics.Step(0.02f);
  }
  state.counters["refits"] = static_cast<double>(physics.Statistics().meshRefits);
}
BENCHMARK(BM_MeshColliderRefreshInWorld)->Unit(benchmark::kMillisecond);

// 200 boxes of 10 cm on a floor, in a 20 x 10 grid with gaps; stepped until they rest.
struct RestingBoxes {
  RestingBoxes() {
    engine.CreateScene("Bench");
    SceneObject* floor = engine.CreateObject("Floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->Size = {20, 1, 20};
    for (int i = 0; i < 200; ++i) {
      SceneObject* box = engine.CreateObject("Box");
      box->GetTransform().SetPosition({(i % 20) * 0.15f, 0.06f, (i / 20) * 0.15f});
      box->AddComponent<BoxCollider>()->Size = Vec3(0.1f);
      bodies.push_back(box->AddComponent<Rigidbody>());
    }
    for (int i = 0; i < 100; ++i) physics.Step(0.02f);
  }
  Engine engine;
  BulletPhysicsWorld physics{engine};
  std::vector<Rigidbody*> bodies;
};

void BM_Step200RestingBoxesAsleep(benchmark::State& state) {
  RestingBoxes scene;
  for (auto _ : state) scene.physics.Step(0.02f);
  state.counters["sleeping"] = scene.physics.Statistics().sleepingRigidbodies;
}
BENCHMARK(BM_Step200RestingBoxesAsleep)->Unit(benchmark::kMicrosecond);

void BM_Step200RestingBoxesAwake(benchmark::State& state) {
  RestingBoxes scene;
  for (auto _ : state) {
    for (Rigidbody* b : scene.bodies) b->WakeUp();
    scene.physics.Step(0.02f);
  }
}
BENCHMARK(BM_Step200RestingBoxesAwake)->Unit(benchmark::kMicrosecond);

// One ray among the 200 boxes and their floor, with the scene sync that every query makes.
void BM_RaycastAmong200Boxes(benchmark::State& state) {
  RestingBoxes scene;
  int hits = 0;
  for (auto _ : state) {
    RaycastHit hit;
    hits += scene.physics.Raycast(Ray({-1, 0.05f, 0.75f}, {1, 0, 0}), 100, -1).has_value();
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RaycastAmong200Boxes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvaron
