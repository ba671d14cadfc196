/*
 * Creates the AR runtime, publishes it as the current runtime and as the engine's session, and
 * copies each frame's screen size, orientation and camera pose into the engine. The destructor
 * withdraws those registrations first, because the runtime itself dies afterwards with the
 * members.
 */
#include "vimbra_rig.hpp"

#include "engine/engine.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron::testing {

VimbraRig::VimbraRig(Engine& engine, SceneObject& mainCamera, const std::string& world,
                     const vimbra::VimbraRuntimeOptions& options, double dt)
    : _engine(engine), _camera(mainCamera), _dt(dt) {
  auto created = vimbra::VimbraRuntime::Create(world, options);
  if (!created) {
    // A constructor cannot return an error, so the failure goes to the test and `_runtime` stays
    // null, which BeginFrame and Sync check.
    ADD_FAILURE() << created.Error();
    return;
  }
  _runtime = std::move(*created);
  vimbra::VimbraRuntime::SetCurrent(_runtime.get());
  _engine.Provide<IArSession>(_runtime.get());
  _engine.AddSystem(this);
  Sync();
}

VimbraRig::~VimbraRig() {
  _engine.RemoveSystem(this);
  _engine.Provide<IArSession>(nullptr);
  if (vimbra::VimbraRuntime::Current() == _runtime.get())
    vimbra::VimbraRuntime::SetCurrent(nullptr);
}

void VimbraRig::BeginFrame(Engine&) {
  if (!_runtime) return;
  _runtime->Update(_dt);
  Sync();
}

void VimbraRig::Sync() {
  if (!_runtime) return;
  const auto& frame = _runtime->CurrentFrame();
  _engine.GetInput().SetScreenSize(frame.ScreenSize().x, frame.ScreenSize().y);
  _engine.GetInput().SetOrientation(frame.Orientation());
  const Pose pose = frame.CameraPose();
  _camera.GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
}

}  // namespace kelvaron::testing
