/*
 * Scales each turn by the frame time, so the speed holds at any frame rate: 400 * 0.02 s gives 8
 * degrees.
 */
#include "ui/spinner_progress.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

void SpinnerProgress::Start() {
  _spinnerComponent = &GetTransform();
}

void SpinnerProgress::Update() {
  if (!_spinnerComponent) return;
  _spinnerComponent->Rotate(Vec3(0, 0, _rotateSpeed * GetEngine().GetTime().DeltaTime()));
}

KELVARON_REGISTER_CLASS(SpinnerProgress, [](auto&) {})

}  // namespace kelvaron
