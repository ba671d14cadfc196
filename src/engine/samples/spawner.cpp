/*
 * Start checks for a Template and runs Spawn, which waits, instantiates, names and places one copy
 * per round. The copies hang under a shared container that Container finds or creates.
 */
#include "engine/samples/spawner.hpp"

#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/samples/sample_log.hpp"

namespace kelvaron {

void Spawner::Start() {
  if (!Template) {
    SampleLog(*this, "has no Template; nothing to spawn");
    return;
  }
  StartSequence(Spawn(), "Spawn");
}

// Called anew for each copy, so a container that has gone in the meantime is made again.
SceneObject* Spawner::Container() {
  if (SceneObject* found = GetEngine().Find("Spawned")) return found;
  return GetEngine().CreateObject("Spawned", GetObject().GetScene());
}

Sequence Spawner::Spawn() {
  for (int i = 1; i <= MaxCount; ++i) {
    co_await Seconds{IntervalS};
    SceneObject* copy = GetEngine().Instantiate(*Template, &Container()->GetTransform());
    if (!copy) co_return;  // the template's fault is logged already
    copy->SetName(Template->Name() + " " + std::to_string(i));
    // Counting starts at 1, so no copy sits on the spawner itself: with 0.5 spacing the third is
    // 1.5 along X.
    copy->GetTransform().SetPosition(GetTransform().Position() + Vec3(SpacingM * i, 0, 0));
    SampleLog(*this, "spawned '" + copy->Name() + "' (" + std::to_string(i) + " of " +
                         std::to_string(MaxCount) + ")");
  }
}

KELVARON_REGISTER_CLASS(Spawner, [](auto& c) {
  c.Field("Template", &Spawner::Template);
  c.Field("IntervalS", &Spawner::IntervalS);
  c.Field("MaxCount", &Spawner::MaxCount);
  c.Field("SpacingM", &Spawner::SpacingM);
})

}  // namespace kelvaron
