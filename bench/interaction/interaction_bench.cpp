// What the laser and paint demos' logic costs per frame on the simulated room at 160 x 120 depth,
// rendering apart: a frame with a beam in flight at its bounce cap, and a frame of painting with
// 1,000 drops (each frame drops one more and the oldest goes). The camera holds still and the
// runtime makes one frame up front, so the simulated sensors stay out of the measure; the depth
// hub's own frame step is in it.
#include <benchmark/benchmark.h>

#include <memory>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/engine_system.hpp"
#include "engine/object_template.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/line_renderer.hpp"
#include "interaction/laser_beam.hpp"
#include "interaction/oriented_reticle.hpp"
#include "interaction/paint_emitter.hpp"
#include "core/math_ops.hpp"

namespace kelvaron {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

// Puts the main camera where the runtime's (unchanging) frame is.
class StillCamera : public EngineSystem {
 public:
  explicit StillCamera(vimbra::VimbraRuntime& runtime) : _runtime(runtime) {}
  void BeginFrame(Engine& engine) override {
    Camera* camera = Camera::Main(engine);
    if (!camera) return;
    const IArFrame& frame = _runtime.Frame();
    camera->GetTransform().SetPositionAndRotation(frame.CameraPose().position,
                                                  frame.CameraPose().rotation);
    camera->SetProjectionMatrix(frame.ProjectionMatrix(camera->NearClipPlane, camera->FarClipPlane));
  }

 private:
  vimbra::VimbraRuntime& _runtime;
};

struct Room {
  Room(Vec3 eye, Vec3 at) {
    runtime = std::move(vimbra::VimbraRuntime::Create("room").Value());
    vimbra::VimbraRuntime::SetCurrent(runtime.get());
    runtime->SetCameraPose({eye, math::LookRotation(at - eye)});
    runtime->Update(kFrame);
    engine.Provide<IArSession>(runtime.get());
    engine.GetInput().SetScreenSize(540, 1170);
    engine.GetInput().SetOrientation(ScreenOrientation::Portrait);
    engine.CreateScene("bench");
    SceneObject* cameraObject = engine.CreateObject("AR Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<Camera>()->NearClipPlane = 0.03f;
    follower = std::make_unique<StillCamera>(*runtime);
    engine.AddSystem(follower.get());
    DepthSource::Initialized();
    for (int i = 0; i < 3; ++i) engine.Step(kFrame);
  }
  ~Room() {
    engine.Shutdown();
    engine.RemoveSystem(follower.get());
    vimbra::VimbraRuntime::SetCurrent(nullptr);
  }
  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  Engine engine;
  std::unique_ptr<StillCamera> follower;
};

void BM_LaserFrameAtItsCap(benchmark::State& state) {
  Room room({0.573297f, 1.55331f, -0.364999f}, {-0.991857f, 2.34574f, 3.64118f});
  auto* laser = room.engine.CreateObject("LaserBeam")->AddComponent<LaserBeam>();
  laser->MaxLengthM = 1e6f;
  laser->MaxLifetimeS = 1e6f;
  laser->Shoot();
  room.engine.Step(kFrame);
  long long bounces = 0;
  for (auto _ : state) {
    room.engine.Step(kFrame);
    if (laser->CurrentState() != LaserBeam::LaserState::Update) {
      state.PauseTiming();
      bounces += static_cast<long long>(laser->Markers().size());
      laser->Shoot();
      room.engine.Step(kFrame);
      room.engine.Step(kFrame);
      state.ResumeTiming();
    }
  }
  state.counters["line points"] = laser->Line() ? laser->Line()->PositionCount() : 0;
}
BENCHMARK(BM_LaserFrameAtItsCap)->Unit(benchmark::kMicrosecond);

// Painting (true: one drop a frame, the oldest going) or a still painting of 1,000 drops.
void BM_PaintFrameWith1000Drops(benchmark::State& state) {
  const bool painting = state.range(0) != 0;
  Room room({0.4f, 1.5f, -0.5f}, {0.3f, 0.6f, 3.0f});
  SceneObject* brush = room.engine.CreateObject("Brush");
  brush->AddComponent<OrientedReticle>();
  auto* emitter = brush->AddComponent<PaintEmitter>();
  emitter->MaxDrops = 1000;
  emitter->PaintPrefab = room.engine.GetAssets().Load<ObjectTemplate>("templates/paint_blob.json");
  room.engine.Step(kFrame);
  for (int i = 0; i < 1000; ++i) emitter->Drop();
  room.engine.Step(kFrame);
  for (int i = 0; i < 60; ++i) room.engine.Step(kFrame);  // the reveals run out
  for (auto _ : state) {
    if (painting) emitter->Drop();
    room.engine.Step(kFrame);
  }
  state.counters["drops"] = emitter->DropCount();
}
BENCHMARK(BM_PaintFrameWith1000Drops)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvaron
