/*
 * Sets the local height every frame from the sine of the engine clock, around the height Start
 * recorded.
 */
#include "interaction/avatar_hover.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

void AvatarHover::Start() {
  _initialYPosition = GetTransform().LocalPosition().y;
}

void AvatarHover::Update() {
  Vec3 p = GetTransform().LocalPosition();
  // Computed from the starting height rather than added up, so no drift builds up.
  p.y = _initialYPosition +
        static_cast<float>(std::sin(GetEngine().GetTime().TimeSinceStart())) * _hoverRange;
  GetTransform().SetLocalPosition(p);
}

KELVARON_REGISTER_CLASS(AvatarHover, [](auto&) {})

}  // namespace kelvaron
