/*
 * Creates an AR runtime, publishes it to the C binding and to the engine, and copies its frames
 * into the engine's input and camera. The constructor syncs once, so the pose and screen are set
 * before the first step; BeginFrame then advances the runtime and syncs again. If creation fails,
 * the runtime stays null and both calls return early.
 */
#include "vimbra_rig.hpp"

#include "engine/engine.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron::testing {

VimbraRig::VimbraRig(Engine& engine, SceneObject& mainCamera, const std::string& world,
                     const vimbra::VimbraRuntimeOptions& options, double dt)
    : engine_(engine), camera_(mainCamera), dt_(dt) {
  auto created = vimbra::VimbraRuntime::Create(world, options);
  if (!created) {
    ADD_FAILURE() << created.Error();
    return;
  }
  runtime_ = std::move(*created);
  vimbra::VimbraRuntime::SetCurrent(runtime_.get());
  engine_.Provide<IArSession>(runtime_.get());
  engine_.AddSystem(this);
  Sync();
}

VimbraRig::~VimbraRig() {
  engine_.RemoveSystem(this);
  engine_.Provide<IArSession>(nullptr);
  // Clears the global only while it still points here, so a runtime made current later stays
  // bound.
  if (vimbra::VimbraRuntime::Current() == runtime_.get())
    vimbra::VimbraRuntime::SetCurrent(nullptr);
}

void VimbraRig::BeginFrame(Engine&) {
  if (!runtime_) return;
  runtime_->Update(dt_);
  Sync();
}

void VimbraRig::Sync() {
  if (!runtime_) return;
  const auto& frame = runtime_->CurrentFrame();
  engine_.GetInput().SetScreenSize(frame.ScreenSize().x, frame.ScreenSize().y);
  engine_.GetInput().SetOrientation(frame.Orientation());
  const Pose pose = frame.CameraPose();
  camera_.GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
}

}  // namespace kelvaron::testing
