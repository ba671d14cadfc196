/*
 * Each Update rotates by speed times frame time and adds the size of that step to a running count,
 * which yields the turn messages. Toggle flips a flag that makes Update return early, so the count
 * is kept over a pause.
 */
#include "engine/samples/spinner.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/samples/sample_log.hpp"

namespace kelvaron {

void Spinner::Start() {
  SampleLog(*this, "spinning at " + std::to_string(static_cast<int>(DegreesPerSecond)) +
                       " degrees per second");
}

void Spinner::Update() {
  if (_paused) return;
  const float step = DegreesPerSecond * GetEngine().GetTime().DeltaTime();
  GetTransform().Rotate(Axis * step);
  // The absolute value lets negative speeds count turns too.
  _degreesThisTurn += std::abs(step);
  if (_degreesThisTurn < 360) return;
  // The rest is carried over: 355 + 10 gives 365, so the next turn starts at 5.
  _degreesThisTurn -= 360;
  SampleLog(*this, "turn " + std::to_string(++_turns) + " done");
}

void Spinner::Toggle() {
  _paused = !_paused;
  SampleLog(*this, _paused ? "paused" : "resumed");
}

KELVARON_REGISTER_CLASS(Spinner, [](auto& c) {
  c.Field("DegreesPerSecond", &Spinner::DegreesPerSecond);
  c.Field("Axis", &Spinner::Axis);
  c.Method("Toggle", &Spinner::Toggle);
})

}  // namespace kelvaron
