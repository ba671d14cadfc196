/*
 * Ties the binding of the runtime to this object's lifetime, and in each BeginFrame updates the
 * runtime first and then copies the resulting camera pose and projection to the main camera.
 */
#include "backends/vimbra/vimbra_engine_system.hpp"

#include "backends/vimbra/vimbra_runtime.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"

namespace kelvaron::vimbra {

VimbraEngineSystem::VimbraEngineSystem(Engine& engine, VimbraRuntime& runtime)
    : _engine(engine), _runtime(runtime) {
  _engine.Provide<IArSession>(&_runtime);
  VimbraRuntime::SetCurrent(&_runtime);
  _engine.AddSystem(this);
}

VimbraEngineSystem::~VimbraEngineSystem() {
  _engine.RemoveSystem(this);
  // Clears each binding only if it still points to this runtime, so one that has been replaced
  // since stays in place.
  if (_engine.Service<IArSession>() == &_runtime) _engine.Provide<IArSession>(nullptr);
  if (VimbraRuntime::Current() == &_runtime) VimbraRuntime::SetCurrent(nullptr);
}

void VimbraEngineSystem::BeginFrame(Engine& engine) {
  const Input& input = engine.GetInput();
  _runtime.SetScreen({input.ScreenWidth(), input.ScreenHeight()}, input.Orientation());
  _runtime.Update(engine.GetTime().DeltaTime());
  Camera* camera = Camera::Main(engine);
  // Checked after Update, so the runtime advances even without a main camera.
  if (!camera) return;
  const IArFrame& frame = _runtime.Frame();
  const Pose pose = frame.CameraPose();
  camera->GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
  camera->SetProjectionMatrix(frame.ProjectionMatrix(camera->NearClipPlane, camera->FarClipPlane));
}

}  // namespace kelvaron::vimbra
