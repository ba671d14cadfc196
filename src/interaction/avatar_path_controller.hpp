#pragma once
// The path demo: until the first waypoint, the avatar waits 0.9 m from the depth cursor towards the
// camera (scaled with the avatar's size, AvatarController::ViewScale, and at most 30 % of the way to
// the camera); DropWaypoint() drops a marker 5 cm above the cursor (under the container "Waypoints",
// made at the first drop) and hands it to the avatar, which walks the markers in drop order.
// Clear() destroys the markers and makes the avatar forget them. Hooks: start (the avatar's
// controller), every frame (the waiting pose), destroy (the container goes with the demo).
// Without Andy's AvatarController, drops still place markers but nobody walks to them.
#include <memory>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class AvatarController;
class ObjectTemplate;
class SceneObject;

class AvatarPathController : public Component {
 public:
  static constexpr float _avatarOffset = 0.9f;
  static constexpr float _waypointYOffset = 0.05f;

  Ref<SceneObject> DepthCursor;
  Ref<SceneObject> Andy;
  std::shared_ptr<ObjectTemplate> Waypoint;

  void DropWaypoint();
  void Clear();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  SceneObject* Root() const { return _root.Get(); }

 private:
  Ref<SceneObject> _root;
  Ref<AvatarController> _avatarController;
  bool _firstWaypointPlaced = false;
};

}  // namespace kelvaron
