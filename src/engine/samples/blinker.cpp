/*
 * Start refuses a missing or own Target and otherwise runs Blink, which waits, flips the target's
 * active state and logs it until the target is gone.
 */
#include "engine/samples/blinker.hpp"

#include "engine/reflection.hpp"
#include "engine/samples/sample_log.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void Blinker::Start() {
  if (!Target || Target.Get() == &GetObject()) {
    SampleLog(*this, "needs a Target other than its own object; not blinking");
    return;
  }
  StartSequence(Blink(), "Blink");
}

Sequence Blinker::Blink() {
  while (Target) {
    co_await Seconds{IntervalS};
    // The target may have gone during the wait.
    if (!Target) break;
    const bool on = !Target->ActiveSelf();
    Target->SetActive(on);
    SampleLog(*this, "'" + Target->Name() + (on ? "' on" : "' off"));
  }
}

KELVARON_REGISTER_CLASS(Blinker, [](auto& c) {
  c.Field("Target", &Blinker::Target);
  c.Field("IntervalS", &Blinker::IntervalS);
})

}  // namespace kelvaron
