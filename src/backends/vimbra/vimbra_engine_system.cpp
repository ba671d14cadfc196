/*
 * Makes the runtime the engine's and the C library's session for as long as this object lives, and
 * steps it once per BeginFrame before copying its camera to the main camera.
 */
#include "backends/vimbra/vimbra_engine_system.hpp"

#include "backends/vimbra/vimbra_runtime.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"

namespace kelvaron::vimbra {

VimbraEngineSystem::VimbraEngineSystem(Engine& engine, VimbraRuntime& runtime)
    : engine_(engine), runtime_(runtime) {
  engine_.Provide<IArSession>(&runtime_);
  VimbraRuntime::SetCurrent(&runtime_);
  engine_.AddSystem(this);
}

VimbraEngineSystem::~VimbraEngineSystem() {
  engine_.RemoveSystem(this);
  // Each binding is cleared only if it is still this runtime, so one bound later by someone else
  // survives.
  if (engine_.Service<IArSession>() == &runtime_) engine_.Provide<IArSession>(nullptr);
  if (VimbraRuntime::Current() == &runtime_) VimbraRuntime::SetCurrent(nullptr);
}

void VimbraEngineSystem::BeginFrame(Engine& engine) {
  const Input& input = engine.GetInput();
  runtime_.SetScreen({input.ScreenWidth(), input.ScreenHeight()}, input.Orientation());
  runtime_.Update(engine.GetTime().DeltaTime());
  // Without a main camera the runtime has still been advanced; only the camera's placement is
  // skipped.
  Camera* camera = Camera::Main(engine);
  if (!camera) return;
  const IArFrame& frame = runtime_.Frame();
  const Pose pose = frame.CameraPose();
  camera->GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
  camera->SetProjectionMatrix(frame.ProjectionMatrix(camera->NearClipPlane, camera->FarClipPlane));
}

}  // namespace kelvaron::vimbra
