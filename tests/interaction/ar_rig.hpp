#pragma once
// The desktop AR runtime over a built-in world, wired into a test engine the way the app wires it
// (AR session, main camera moved and projected by the runtime every frame, Bullet physics), with
// the phone held still at a chosen pose and the shipped assets (so the depth hub starts its real
// data source). Ground truth comes from the world's own ray tracer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "backends/physics/bullet_physics_world.hpp"
#include "backends/vimbra/vimbra_engine_system.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"

namespace kelvaron::testing {

inline Pose LookingAt(Vec3 position, Vec3 target) {
  return Pose{position, math::LookRotation(target - position, Vec3(0, 1, 0))};
}

class ArRig {
 public:
  // `sensor`: the sensor profile by name (empty: the runtime's default).
  ArRig(const std::string& world, const Pose& cameraPose, Vec2i screen = {270, 585},
        const std::string& sensor = "") {
    if (const char* assets = std::getenv("KELVARON_ASSETS")) engine.GetAssets().SetRoot(assets);
    vimbra::VimbraRuntimeOptions options;
    options.screenSize = screen;
    options.sensorProfile = sensor;
    auto created = vimbra::VimbraRuntime::Create(world, options);
    if (!created) {
      ADD_FAILURE() << created.Error();
      return;
    }
    runtime = std::move(created).Value();
    runtime->SetCameraPose(cameraPose);
    engine.GetInput().SetScreenSize(screen.x, screen.y);
    engine.CreateScene("test");
    camera = engine.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    auto* cam = camera->AddComponent<Camera>();
    cam->NearClipPlane = 0.03f;
    cam->FarClipPlane = 100.0f;
    ar = std::make_unique<vimbra::VimbraEngineSystem>(engine, *runtime);
    physics = std::make_unique<BulletPhysicsWorld>(engine);
  }
  ~ArRig() {
    engine.Shutdown();
    physics.reset();
    ar.reset();
    runtime.reset();
  }

  bool Ok() const { return runtime != nullptr; }
  // Adds the depth hub to the main camera (its attach check) and runs frames until it has depth.
  void StartDepth() {
    DepthSource::Initialized();
    for (int i = 0; i < 10 && !DepthSource::Initialized(); ++i) Step();
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(1.0f / 30.0f);
  }
  // The true surface straight below a point (from 3 m above it).
  float TrueHeightBelow(const Vec3& p) const {
    const auto hit =
        runtime->Simulator().Tracer().Cast(Vec3(p.x, p.y + 0.5f, p.z), Vec3(0, -1, 0), 3.0f);
    return hit.hit ? hit.point.y : -1e9f;
  }

  LogCapture log;
  Engine engine;
  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  std::unique_ptr<vimbra::VimbraEngineSystem> ar;
  std::unique_ptr<BulletPhysicsWorld> physics;
  SceneObject* camera = nullptr;
};

}  // namespace kelvaron::testing
