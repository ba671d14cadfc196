/*
 * Connects a component to its scene object and, through it, to the engine that runs its sequences.
 * The accessors and stop calls go straight through the owner, so they need one to be set, while
 * the active check and StartSequence cope without.
 */
#include "engine/component.hpp"

#include "core/log.hpp"
#include "engine/engine.hpp"

namespace kelvaron {

Transform& Component::GetTransform() const {
  return _owner->GetTransform();
}
Engine& Component::GetEngine() const {
  return _owner->GetEngine();
}

bool Component::IsActiveAndEnabled() const {
  return _enabled && !_destroyPending && _owner && _owner->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  // On an inactive object only the flag changes, as the component's effective state stays off
  // either way.
  if (_owner && _owner->ActiveInHierarchy()) GetEngine().SetComponentEnabledState(*this, true);
}

SequenceHandle Component::StartSequence(Sequence sequence, std::string name) {
  if (!_owner) {
    Log::Error("Sequence '" + name + "' could not be started: the component is on no object");
    return {};
  }
  if (!IsActiveAndEnabled()) {
    Log::Error("Sequence '" + name + "' could not be started because the component on '" +
               _owner->Name() + "' is inactive");
    return {};
  }
  // Passing this component as the owner lets the stop calls by name and for all pick out its
  // sequences.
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
