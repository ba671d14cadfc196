/*
 * Start turns the lifetime into an end time on the engine clock, and Update destroys the object in
 * the first frame that reaches it.
 */
#include "engine/samples/lifetime.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/samples/sample_log.hpp"

namespace kelvaron {

void Lifetime::Start() {
  _endTime = GetEngine().GetTime().TimeSinceStart() + LifetimeS;
}

void Lifetime::Update() {
  if (GetEngine().GetTime().TimeSinceStart() >= _endTime) GetEngine().Destroy(&GetObject());
}

void Lifetime::OnDestroy() {
  SampleLog(*this, "gone");
}

KELVARON_REGISTER_CLASS(Lifetime, [](auto& c) { c.Field("LifetimeS", &Lifetime::LifetimeS); })

}  // namespace kelvaron
