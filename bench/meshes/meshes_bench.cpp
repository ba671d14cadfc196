// Costs of the depth meshes and their demos on the simulated room at 160 x 120 depth: the
// collision mesh's refresh end to end (dispatch, read-back, physics refit) against a rebuild, 100
// bodies resting on it, the reticle's frame, and a frame of each demo's logic without rendering.
#include <benchmark/benchmark.h>

#include "interaction/ar_physics_scene.hpp"
#include "engine/object_template.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/rendering/compute_shader.hpp"
#include "engine/rendering/gpu_buffer.hpp"
#include "engine/rendering/mesh.hpp"
#include "interaction/oriented_reticle.hpp"
#include "interaction/splat_cannon.hpp"
#include "meshes/depth_mesh_collider.hpp"
#include "meshes/material_wrap_controller.hpp"
#include "shared/grid_triangulation.hpp"

namespace kelvaron {
namespace {

using testing::ArPhysicsScene;
using testing::GlDevice;

const Vec3 kFrom(0.3f, 1.9f, 1.0f), kAt(0.3f, 0.3f, 2.4f);

std::unique_ptr<ArPhysicsScene> Room() {
  if (!GlDevice::Get().device) return nullptr;
  auto scene = std::make_unique<ArPhysicsScene>(Vec2i(270, 585), ScreenOrientation::Portrait);
  if (!scene->runtime) return nullptr;
  scene->View(kFrom, kAt);
  DepthSource::Initialized();
  scene->Step(3);
  return scene;
}

DepthMeshCollider* AddCollider(ArPhysicsScene& scene) {
  SceneObject* object = scene.engine.CreateObject("ColliderMesh");
  object->SetActive(false);
  object->AddComponent<MeshCollider>();
  auto* collider = object->AddComponent<DepthMeshCollider>();
  collider->DepthProcessingCS =
      ComputeShader::Find(scene.engine.GetAssets(), "shaders/depth_processing.glsl");
  object->SetActive(true);
  scene.Step(2);
  return collider;
}

// What a refresh does, step by step as the collider does it: dispatch the kernel, read the
// vertices back, hand them to the mesh collider, and let the physics world take them (a refit
// when the triangles stay, a rebuild when they change).
void Refresh(benchmark::State& state, bool rebuild) {
  auto scene = Room();
  if (!scene) return state.SkipWithError("no OpenGL context or runtime");
  DepthMeshCollider* collider = AddCollider(*scene);
  ComputeShader& cs = *collider->DepthProcessingCS;
  const int w = collider->MeshWidth(), h = collider->MeshHeight();
  auto* meshCollider = collider->GetComponent<MeshCollider>();
  std::shared_ptr<Mesh> mesh = collider->ColliderMesh();
  GpuBuffer buffer(w * h, 12);
  const int kernel = cs.FindKernel("VertexFromDepth");
  cs.SetBuffer(kernel, "vertexBuffer", std::shared_ptr<GpuBuffer>(&buffer, [](GpuBuffer*) {}));
  std::vector<Vec3> vertices(static_cast<std::size_t>(w * h));
  std::vector<std::uint32_t> indices = GenerateGridIndices(w, h), reversed(indices.rbegin(), indices.rend());
  bool flip = false;
  for (auto _ : state) {
    cs.SetMatrix("ModelTransform", DepthSource::LocalToWorldMatrix());
    scene->Device().Dispatch(cs, kernel, (w + 7) / 8, (h + 7) / 8, 1);
    scene->Device().GetBufferData(buffer, vertices.data(), vertices.size() * sizeof(Vec3));
    mesh->SetVertices(vertices);
    if (rebuild) mesh->SetTriangles((flip = !flip) ? reversed : indices, 0, false);
    meshCollider->SetSharedMesh(mesh);
    scene->physics.Step(0.02f);
  }
  const auto stats = scene->physics.Statistics();
  state.counters["builds"] = static_cast<double>(stats.meshBuilds);
  state.counters["refits"] = static_cast<double>(stats.meshRefits);
  cs.SetBuffer(kernel, "vertexBuffer", nullptr);
}
void BM_ColliderRefreshByRefit(benchmark::State& state) { Refresh(state, false); }
void BM_ColliderRefreshByRebuild(benchmark::State& state) { Refresh(state, true); }
BENCHMARK(BM_ColliderRefreshByRefit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColliderRefreshByRebuild)->Unit(benchmark::kMillisecond);

// A frame (hooks and physics, no rendering) with 100 bodies at rest on the collision mesh.
void BM_HundredBodiesResting(benchmark::State& state) {
  auto scene = Room();
  if (!scene) return state.SkipWithError("no OpenGL context or runtime");
  DepthMeshCollider* collider = AddCollider(*scene);
  collider->Projectiles = {
      scene->engine.GetAssets().Load<ObjectTemplate>("templates/projectile_box.json")};
  collider->UpdateMesh();
  scene->Step(3);
  SceneObject* launcher = scene->engine.CreateObject("Launcher");
  collider->SceneCamera = launcher;
  collider->ProjectileThrust = 1.0f;
  for (int i = 0; i < 100; ++i) {
    const Vec3 target(-0.4f + 0.14f * static_cast<float>(i % 10), 0.0f,
                      1.4f + 0.15f * static_cast<float>(i / 10));
    const Vec3 from = target + Vec3(0, 1.2f, 0);
    launcher->GetTransform().SetPositionAndRotation(from, math::LookRotation(target - from));
    collider->ShootPrefab();
    if (i % 10 == 9) scene->Step();
  }
  scene->Step(150);
  scene->engine.RemoveSystem(&scene->Device());
  int resting = 0;
  for (const auto& body : collider->SpawnedObjects())
    resting += body && body->GetComponent<Rigidbody>()->IsKinematic;
  for (auto _ : state) scene->engine.Step(static_cast<float>(ArPhysicsScene::kFrameTime));
  state.counters["resting"] = resting;
}
BENCHMARK(BM_HundredBodiesResting)->Unit(benchmark::kMillisecond);

void BM_ReticleFrame(benchmark::State& state) {
  auto scene = Room();
  if (!scene) return state.SkipWithError("no OpenGL context or runtime");
  auto* reticle = scene->engine.CreateObject("Reticle")->AddComponent<OrientedReticle>();
  scene->Step(2);
  for (auto _ : state) reticle->LateUpdate();
}
BENCHMARK(BM_ReticleFrame)->Unit(benchmark::kMicrosecond);

// A frame of a demo's logic: the demo scene loaded into the room, its controls worked now and
// then, the engine stepped without rendering (the runtime's frame stays, as its cost is not the
// demo's).
void DemoFrame(benchmark::State& state, const std::string& demo,
               const std::function<void(ArPhysicsScene&, int)>& work) {
  auto scene = Room();
  if (!scene) return state.SkipWithError("no OpenGL context or runtime");
  Scene* loaded = nullptr;
  if (!scene->engine.LoadScene("scenes/demos/" + demo + ".json", &loaded).empty())
    return state.SkipWithError("the demo did not load");
  scene->Step(5);
  scene->engine.RemoveSystem(&scene->Device());
  int frame = 0;
  for (auto _ : state) {
    work(*scene, frame++);
    scene->engine.Step(static_cast<float>(ArPhysicsScene::kFrameTime));
  }
}
void BM_DemoFrameCollider(benchmark::State& state) {
  DemoFrame(state, "collider", [](ArPhysicsScene& scene, int frame) {
    auto* collider = scene.engine.FindObjectOfType<DepthMeshCollider>();
    if (frame % 30 == 0) collider->UpdateMesh();
    if (frame % 30 == 5 && collider->SpawnedObjects().size() < 20) collider->ShootPrefab();
  });
}
void BM_DemoFrameSplats(benchmark::State& state) {
  DemoFrame(state, "splats", [](ArPhysicsScene& scene, int frame) {
    auto* cannon = scene.engine.FindObjectOfType<SplatCannon>();
    if (frame % 10 == 0) cannon->Shoot();
    if (frame % 300 == 299) cannon->Clear();
  });
}
void BM_DemoFrameMeshWrap(benchmark::State& state) {
  DemoFrame(state, "mesh_wrap", [](ArPhysicsScene& scene, int frame) {
    auto* wraps = scene.engine.FindObjectOfType<MaterialWrapController>();
    if (frame % 60 == 0) wraps->CreateMaterialWrap();
    if (frame % 300 == 299) wraps->ClearAllMeshes();
  });
}
BENCHMARK(BM_DemoFrameCollider)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrameSplats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrameMeshWrap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvaron
