/*
 * Starts a timed sequence that ends by destroying the object it sits on.
 */
#include "interaction/kill_object.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void KillObject::Start() {
  StartSequence(KillAfterTime(), "KillAfterTime");
}

// A coroutine: it suspends at the wait, so Start returns at once and the destroy runs on resuming.
Sequence KillObject::KillAfterTime() {
  co_await Seconds{DelayInSeconds};
  GetEngine().Destroy(&GetObject());
}

KELVARON_REGISTER_CLASS(KillObject,
                        [](auto& c) { c.Field("DelayInSeconds", &KillObject::DelayInSeconds); })

}  // namespace kelvaron
