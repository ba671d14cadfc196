/*
 * Hands the cube to the avatar's controller once, on a contact that happens while an avatar
 * exists.
 */
#include "interaction/cube_controller.hpp"

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "interaction/avatar_controller.hpp"

namespace kelvaron {

void CubeController::Start() {
  if (SceneObject* andy = GetEngine().FindWithTag("Andy"))
    _android = andy->GetComponentInChildren<AvatarController>();
}

void CubeController::OnContactBegin(const Contact&) {
  if (!_canBeAddedToPickableList) return;
  // The avatar may have been placed after this cube was thrown.
  if (!_android) Start();
  AvatarController* avatar = _android.Get();
  if (!avatar) return;
  // Cleared only after an avatar is found, so a contact without one leaves the cube eligible for a
  // later contact.
  _canBeAddedToPickableList = false;
  avatar->AddNewCubeObject(&GetObject());
}

KELVARON_REGISTER_CLASS(CubeController, [](auto&) {})

}  // namespace kelvaron
