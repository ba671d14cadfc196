/*
 * Keeps one preview model by the depth cursor and, on request, leaves an independent copy of it in
 * the scene. The index _currentPrefabId is the only record of the selection, and
 * HideInactiveModels derives from it which model is visible. PlaceModel hides the preview once the
 * copy stands; SwitchToNextModel and ClearModels bring a preview back through HideInactiveModels.
 * Placed copies are children of _root, which clearing empties and destruction removes.
 */
#include "interaction/object_collision_aware_placement_manager.hpp"

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_target.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/spawn_container.hpp"
#include "engine/ui/text.hpp"
#include "interaction/object_collision_controller.hpp"
#include "interaction/object_collision_event.hpp"
#include "interaction/object_viewer_interaction_controller.hpp"

namespace kelvaron {

void ObjectCollisionAwarePlacementManager::Start() {
  _root = CreateSpawnContainer(*this, "Colliders");
  _interactionController = GetComponent<ObjectViewerInteractionController>();
  HideInactiveModels();
}

SceneObject* ObjectCollisionAwarePlacementManager::CurrentPreview() const {
  // The upper bound also covers an empty list: index 0 with size 0 gives null. A slot whose
  // reference is empty gives null too, so callers have to test the result.
  if (_currentPrefabId < 0 || _currentPrefabId >= static_cast<int>(ObjectPrefabs.size()))
    return nullptr;
  return ObjectPrefabs[static_cast<std::size_t>(_currentPrefabId)].Get();
}

void ObjectCollisionAwarePlacementManager::Update() {
  SceneObject* preview = CurrentPreview();
  SceneObject* cursor = DepthCursor.Get();
  Camera* camera = Camera::Main(GetEngine());
  if (!preview || !cursor || !camera) return;
  const Vec3 c = cursor->GetTransform().Position();
  const Vec3 toCamera = math::Normalized(camera->GetTransform().Position() - c);
  // Only the position is written, so a turn made by RotateModel lasts. With the cursor 1 m from
  // the camera, the preview's origin ends up 0.985 m from it. A preview hidden by PlaceModel is
  // still moved, so it reappears at the cursor.
  preview->GetTransform().SetPosition(c + _avatarOffsetMeters * toCamera);
}

// Switches components, not the object itself, and ties the collision check and its feedback to
// visibility.
void ObjectCollisionAwarePlacementManager::ShowModel(SceneObject& model, bool shown) {
  for (Renderer* r : model.GetComponentsInChildren<Renderer>(true)) r->SetEnabled(shown);
  if (auto* controller = model.GetComponent<ObjectCollisionController>())
    controller->SetEnabled(shown);
  if (auto* feedback = model.GetComponent<ObjectCollisionEvent>()) feedback->SetEnabled(shown);
}

void ObjectCollisionAwarePlacementManager::HideInactiveModels() {
  for (std::size_t i = 0; i < ObjectPrefabs.size(); ++i)
    if (SceneObject* model = ObjectPrefabs[i].Get())
      ShowModel(*model, static_cast<int>(i) == _currentPrefabId);
  if (SceneObject* preview = CurrentPreview())
    if (auto* controller = preview->GetComponent<ObjectCollisionController>())
      controller->UpdateVerticesList();
}

// The preview is hidden last, because its pose, renderers and materials are the source for the
// copy.
void ObjectCollisionAwarePlacementManager::PlaceModel() {
  SceneObject* preview = CurrentPreview();
  if (!preview) return;
  if (!_root) _root = CreateSpawnContainer(*this, "Colliders");
  Engine& engine = GetEngine();
  SceneObject* copy = engine.Instantiate(*preview, &_root->GetTransform());
  if (!copy) return;
  copy->SetName(preview->Name() + " (placed)");
  copy->GetTransform().SetPositionAndRotation(preview->GetTransform().Position(),
                                              preview->GetTransform().Rotation());
  if (auto* c = copy->GetComponent<ObjectCollisionController>()) c->SetEnabled(false);
  if (auto* e = copy->GetComponent<ObjectCollisionEvent>()) e->SetEnabled(false);

  const auto previewRenderers = preview->GetComponentsInChildren<Renderer>(true);
  const auto copyRenderers = copy->GetComponentsInChildren<Renderer>(true);
  // Renderers are paired by index, which relies on both hierarchies listing them in the same
  // order.
  for (std::size_t i = 0; i < previewRenderers.size() && i < copyRenderers.size(); ++i) {
    Renderer* target = copyRenderers[i];
    // After an earlier placement the preview's own renderers are off; the copy has to be visible
    // regardless.
    target->SetEnabled(true);
    const Material* source = previewRenderers[i]->SharedMaterial();
    if (!source) continue;
    // A clone keeps the colour set below from reaching the preview, whose shared material this is.
    auto material = source->Clone();
    // The copy shows its preview's own colour, not the collision tint of this frame.
    if (auto* feedback = preview->GetComponent<ObjectCollisionEvent>())
      material->SetColor("_Color", feedback->OriginalColor);
    // Has to come before the DepthTarget is added, which is meant to pick up this material.
    target->SetSharedMaterial(material);
    // Registers the renderer's new material with the depth hub.
    target->GetObject().AddComponent<DepthTarget>();
  }
  if (auto* controller = _interactionController.Get()) controller->SetManipulatedObject(copy);
  // Otherwise the preview would overlap the copy at the same pose. It stays selected.
  ShowModel(*preview, false);
}

void ObjectCollisionAwarePlacementManager::SwitchToNextModel() {
  // Also keeps the modulo below from dividing by zero.
  if (ObjectPrefabs.empty()) return;
  // Wraps round: with three models, 2 is followed by 0. With a single model the index stays 0, and
  // the call simply shows its preview again.
  _currentPrefabId = (_currentPrefabId + 1) % static_cast<int>(ObjectPrefabs.size());
  HideInactiveModels();
  if (SceneObject* button = GetEngine().Find("PlaceButton"))
    if (auto* text = button->GetComponentInChildren<Text>(true)) text->SetText("Place Object");
}

void ObjectCollisionAwarePlacementManager::ClearModels() {
  if (SceneObject* root = _root.Get())
    for (Transform* child : root->GetTransform().Children()) GetEngine().Destroy(&child->Object());
  // Shows the current preview again if a placement had hidden it.
  HideInactiveModels();
}

void ObjectCollisionAwarePlacementManager::RotateModel(float degrees) {
  // The turn is multiplied on the right, so it goes about the model's own up axis, not the
  // world's.
  if (SceneObject* preview = CurrentPreview())
    preview->GetTransform().SetRotation(preview->GetTransform().Rotation() *
                                        math::AngleAxis(degrees, Vec3(0, 1, 0)));
}

void ObjectCollisionAwarePlacementManager::OnDestroy() {
  if (SceneObject* root = _root.Get()) GetEngine().Destroy(root);
}

KELVARON_REGISTER_CLASS(ObjectCollisionAwarePlacementManager, [](auto& c) {
  c.Field("DepthCursor", &ObjectCollisionAwarePlacementManager::DepthCursor);
  c.Field("ObjectPrefabs", &ObjectCollisionAwarePlacementManager::ObjectPrefabs);
  c.Method("PlaceModel", &ObjectCollisionAwarePlacementManager::PlaceModel);
  c.Method("RotateModel", &ObjectCollisionAwarePlacementManager::RotateModel);
  c.Method("SwitchToNextModel", &ObjectCollisionAwarePlacementManager::SwitchToNextModel);
  c.Method("ClearModels", &ObjectCollisionAwarePlacementManager::ClearModels);
})

}  // namespace kelvaron
