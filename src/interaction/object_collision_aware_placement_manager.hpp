#pragma once
// The placement demo: the current preview model hovers 1.5 cm off the depth cursor towards the
// camera and reports, through its ObjectCollisionController and ObjectCollisionEvent, whether it
// sinks into real surfaces (red, with "PlaceButton" greyed out). PlaceModel() leaves a copy there,
// under the container "Colliders", with its own materials that read the depth texture (a
// DepthTarget each) so real surfaces hide it, and hands the copy to the interaction controller on
// this object for dragging and turning. Only the current preview is visible; Next, Rotate and Clear
// are bound to controls.
//
// Hooks: start (container, controller, previews), every frame (the preview follows the cursor),
// destroy (the container goes). Without a cursor the preview stays where it is.
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class ObjectViewerInteractionController;
class SceneObject;

class ObjectCollisionAwarePlacementManager : public Component {
 public:
  static constexpr float _avatarOffsetMeters = 0.015f;

  Ref<SceneObject> DepthCursor;
  std::vector<Ref<SceneObject>> ObjectPrefabs;

  void PlaceModel();
  void RotateModel(float degrees);
  void SwitchToNextModel();
  void ClearModels();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  SceneObject* CurrentPreview() const;
  SceneObject* Root() const { return _root.Get(); }

 private:
  void HideInactiveModels();
  static void ShowModel(SceneObject& model, bool shown);

  Ref<ObjectViewerInteractionController> _interactionController;
  int _currentPrefabId = 0;
  Ref<SceneObject> _root;
};

}  // namespace kelvaron
