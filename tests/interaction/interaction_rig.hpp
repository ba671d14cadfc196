#pragma once
// An engine on the desktop AR runtime for the interaction components: the runtime over a built-in
// world moves the main camera (pose and projection) every frame, the depth hub reads the shipped
// depth data source, and the test can hold the camera at a pose of its choosing. The runtime's
// ground truth (what the camera really sees) is at hand through Frame() and Tracer().
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/vimbra/vimbra_engine_system.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra/world_tracer.hpp"
#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"

namespace kelvaron::testing {

struct RigOptions {
  std::string world = "room";
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  Vec2i screen{540, 1170};  // as held in portrait; turned for landscape
  std::string sensor{};  // a sensor profile by name; empty keeps "ideal"
};

class InteractionRig {
 public:
  explicit InteractionRig(const RigOptions& options = {}) {
    vimbra::VimbraRuntimeOptions runtimeOptions;
    const bool landscape = options.orientation == ScreenOrientation::LandscapeLeft ||
                           options.orientation == ScreenOrientation::LandscapeRight;
    const Vec2i screen = landscape ? Vec2i(options.screen.y, options.screen.x) : options.screen;
    runtimeOptions.screenSize = screen;
    runtimeOptions.orientation = options.orientation;
    // The camera image is the largest cost of a frame and no test here looks at it: a quarter of
    // the phone's (the depth images, made from the texture intrinsics scaled, stay the same).
    runtimeOptions.sensors.cameraSize = {160, 120};
    runtimeOptions.sensors.focalLength *= 0.25f;
    runtimeOptions.sensors.principalPoint *= 0.25f;
    runtimeOptions.sensors.threads = 2;
    runtimeOptions.sensorProfile = options.sensor;
    auto created = vimbra::VimbraRuntime::Create(options.world, runtimeOptions);
    if (!created) {
      ADD_FAILURE() << created.Error();
      return;
    }
    runtime = std::move(created).Value();
    engine.GetInput().SetScreenSize(screen.x, screen.y);
    engine.GetInput().SetOrientation(options.orientation);
    engine.CreateScene("interaction test");
    SceneObject* cameraObject = engine.CreateObject("AR Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<Camera>();
    camera->NearClipPlane = 0.03f;
    camera->FarClipPlane = 100.0f;
    system = std::make_unique<vimbra::VimbraEngineSystem>(engine, *runtime);
    DepthSource::Initialized();  // the attach check puts the hub on the camera
  }
  ~InteractionRig() {
    engine.Shutdown();
    system.reset();
  }
  InteractionRig(const InteractionRig&) = delete;
  InteractionRig& operator=(const InteractionRig&) = delete;

  // Holds the camera at a pose from the next frame on (camera pose: +Z the view).
  void HoldCamera(Vec3 position, Vec3 lookAt) {
    runtime->SetCameraPose({position, math::LookRotation(lookAt - position, Vec3(0, 1, 0))});
  }
  void Step(float dt = 1.0f / 30.0f) { engine.Step(dt); }
  void Frames(int n, float dt = 1.0f / 30.0f) {
    for (int i = 0; i < n; ++i) Step(dt);
  }

  const vimbra::VimbraFrame& Frame() const { return runtime->CurrentFrame(); }
  const vimbra::WorldTracer& Tracer() const { return runtime->Simulator().Tracer(); }

  LogCapture log;
  Engine engine;
  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  std::unique_ptr<vimbra::VimbraEngineSystem> system;
  Camera* camera = nullptr;
};

}  // namespace kelvaron::testing
