/*
 * Turns hook calls into an ordered list of strings that tests can search. Components and the
 * driver append to the same shared log by default, so their entries interleave in call order. The
 * driver logs its own entry before calling any component, so "system.Render" comes ahead of the
 * "OnPreRender" entries it causes.
 */
#include "recording_component.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/physics/contact.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron::testing {

CallLog& CallLog::Shared() {
  static CallLog log;
  return log;
}

std::vector<std::string> CallLog::For(const std::string& label) const {
  std::vector<std::string> out;
  // The dot ends the label: "Cube" matches "Cube.Start" and yields "Start", but skips
  // "Cube2.Start".
  const std::string prefix = label + ".";
  for (const auto& c : _calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size()));
  return out;
}

int CallLog::IndexOf(const std::string& call) const {
  auto it = std::find(_calls.begin(), _calls.end(), call);
  return it == _calls.end() ? -1 : static_cast<int>(it - _calls.begin());
}

int CallLog::Count(const std::string& call) const {
  return static_cast<int>(std::count(_calls.begin(), _calls.end(), call));
}

void RecordingComponent::Record(const std::string& what) {
  // A null Log turns off recording only; OnHook still runs.
  if (Log) Log->Add((Label.empty() ? GetObject().Name() : Label) + "." + what);
  if (OnHook) OnHook(*this, what);
}

void HookDriver::PhysicsStep(Engine& engine, float) {
  _log.Add("system.PhysicsStep");
  // Contacts are reported from inside the physics step.
  const Contact contact;
  engine.CallForActive([&contact](Component& c) { c.OnContactBegin(contact); });
}

void HookDriver::BeginFrame(Engine&) {
  _log.Add("system.BeginFrame");
}

void HookDriver::Render(Engine& engine) {
  _log.Add("system.Render");
  // Separate passes, so every OnPreRender comes before the first OnRenderImage, and OnPostRender
  // follows them all.
  engine.CallForActive([](Component& c) { c.OnPreRender(); });
  RenderTexture source(4, 4), destination(4, 4);
  engine.CallForActive([&](Component& c) {
    if (c.HasRenderImage()) c.OnRenderImage(source, destination);
  });
  engine.CallForActive([](Component& c) { c.OnPostRender(); });
}

void HookDriver::Ui(Engine& engine) {
  _log.Add("system.Ui");
  engine.CallForActive([](Component& c) { c.OnGui(); });
}

void HookDriver::EndFrame(Engine&) {
  _log.Add("system.EndFrame");
}

// Only Label can come from a scene file; Log and OnHook are set in code.
KELVARON_REGISTER_CLASS(RecordingComponent,
                        [](auto& c) { c.Field("Label", &RecordingComponent::Label); })

}  // namespace kelvaron::testing
