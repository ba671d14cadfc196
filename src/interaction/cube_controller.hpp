#pragma once
// A thrown cube in the avatar scene: on its first contact with any physics body it becomes the
// avatar's next target (the avatar is the object tagged "Andy", found on start). Without an avatar
// the cube just lies where it fell. Hooks: start, contact begin.
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class AvatarController;

class CubeController : public Component {
 public:
  void Start() override;
  void OnContactBegin(const Contact& contact) override;

  bool Added() const { return !_canBeAddedToPickableList; }

 private:
  Ref<AvatarController> _android;
  bool _canBeAddedToPickableList = true;
};

}  // namespace kelvaron
