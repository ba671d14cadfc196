// Per-frame cost of the avatar's walk (a full ground probe every frame) and of the placement
// check of a 5,000-vertex model, at 160 x 120 depth in the simulated room (the frame step of the
// runtime and the engine are measured apart and subtracted by the reader: the "Frame" benchmark
// is the same rig without the component).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "backends/vimbra/vimbra_engine_system.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "interaction/avatar_controller.hpp"
#include "interaction/avatar_navigation_helper.hpp"
#include "interaction/object_collision_controller.hpp"

namespace kelvaron {
namespace {

struct Rig {
  Rig() {
    if (const char* assets = std::getenv("KELVARON_ASSETS")) engine.GetAssets().SetRoot(assets);
    vimbra::VimbraRuntimeOptions options;
    options.screenSize = {270, 585};
    runtime = std::move(vimbra::VimbraRuntime::Create("room", options)).Value();
    const Vec3 from(-1.2f, 1.5f, -0.6f), to(-1.2f, 0.0f, 2.2f);
    runtime->SetCameraPose(Pose{from, math::LookRotation(to - from)});
    engine.GetInput().SetScreenSize(270, 585);
    engine.CreateScene("bench");
    SceneObject* camera = engine.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    ar = std::make_unique<vimbra::VimbraEngineSystem>(engine, *runtime);
    DepthSource::Initialized();
    for (int i = 0; i < 5; ++i) engine.Step(1.0f / 30.0f);
  }
  ~Rig() {
    engine.Shutdown();
    ar.reset();
    runtime.reset();
  }
  Engine engine;
  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  std::unique_ptr<vimbra::VimbraEngineSystem> ar;
};

// The probe alone, over the whole 1.5 m segment (76 points, none hit: it marches through air
// above a point the camera sees).
void BM_AvatarGroundProbeFullMarch(benchmark::State& state) {
  Rig rig;
  const auto& depth = DepthSource::DepthArray();
  for (auto _ : state)
    benchmark::DoNotOptimize(AvatarNavigationHelper::RaycastDepth(
        depth, Vec3(-1.2f, 1.2f, 1.8f), Vec3(-1.2f, -0.3f, 1.8f) + Vec3(0, 1.0f, 0), 0.02f));
}
BENCHMARK(BM_AvatarGroundProbeFullMarch);

// One avatar frame step (without the engine's frame): walk, probe, filter.
void BM_AvatarStep(benchmark::State& state) {
  Rig rig;
  SceneObject* andy = rig.engine.CreateObject("Andy");
  andy->GetTransform().SetPosition({-1.2f, 0.0f, 1.3f});
  auto* avatar = andy->AddComponent<AvatarController>();
  avatar->BaseSpeed = 0.0f;  // walks on the spot: every call probes the same ground
  avatar->AddNewCubeObject(rig.engine.CreateObject("Target"));
  rig.engine.Find("Target")->GetTransform().SetPosition({-1.2f, 0.05f, 4.0f});
  avatar->Start();
  for (auto _ : state) avatar->Update();
}
BENCHMARK(BM_AvatarStep);

// One placement check of a model of about 5,000 vertices (a 70 x 70 grid).
void BM_PlacementCheck5000Vertices(benchmark::State& state) {
  Rig rig;
  SceneObject* model = rig.engine.CreateObject("Model");
  model->GetTransform().SetPosition({-1.2f, 0.1f, 2.0f});
  auto mesh = std::make_shared<Mesh>();
  std::vector<Vec3> vertices;
  for (int z = 0; z < 70; ++z)
    for (int x = 0; x < 70; ++x) vertices.emplace_back(x / 70.0f - 0.5f, 0.0f, z / 70.0f - 0.5f);
  mesh->SetVertices(vertices);
  model->AddComponent<MeshFilter>()->SetMesh(mesh);
  auto* controller = model->AddComponent<ObjectCollisionController>();
  state.counters["vertices"] = static_cast<double>(vertices.size());
  for (auto _ : state) benchmark::DoNotOptimize(controller->RunCheck());
}
BENCHMARK(BM_PlacementCheck5000Vertices);

}  // namespace
}  // namespace kelvaron
