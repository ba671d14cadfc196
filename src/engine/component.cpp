/*
 * Links a component to its object and, through that object, to the engine that runs its hooks and
 * sequences. The accessors and the stop calls dereference the owner unchecked, so they need a
 * component that is on an object.
 */
#include "engine/component.hpp"

#include "core/log.hpp"
#include "engine/engine.hpp"

namespace kelvaron {

Transform& Component::GetTransform() const {
  return owner_->GetTransform();
}
Engine& Component::GetEngine() const {
  return owner_->GetEngine();
}

bool Component::IsActiveAndEnabled() const {
  // Turns false as soon as destruction is requested, even though OnDisable and OnDestroy may run
  // later.
  return enabled_ && !destroyPending_ && owner_ && owner_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the engine is told, because SetComponentEnabledState reads it to choose between
  // OnEnable and OnDisable.
  enabled_ = enabled;
  if (owner_ && owner_->ActiveInHierarchy()) GetEngine().SetComponentEnabledState(*this, true);
}

SequenceHandle Component::StartSequence(Sequence sequence, std::string name) {
  // Tested separately because the next message reads the owner's name.
  if (!owner_) {
    Log::Error("Sequence '" + name + "' could not be started: the component is on no object");
    return {};
  }
  if (!IsActiveAndEnabled()) {
    Log::Error("Sequence '" + name + "' could not be started because the component on '" +
               owner_->Name() + "' is inactive");
    return {};
  }
  return GetEngine().Sequences().Start(std::move(sequence), this, std::move(name));
}

void Component::StopSequence(const SequenceHandle& handle) {
  GetEngine().Sequences().Stop(handle);
}
void Component::StopSequence(const std::string& name) {
  GetEngine().Sequences().Stop(this, name);
}
void Component::StopAllSequences() {
  GetEngine().Sequences().StopAll(this);
}

void Component::OnRenderImage(RenderTexture&, RenderTexture&) {}

}  // namespace kelvaron
