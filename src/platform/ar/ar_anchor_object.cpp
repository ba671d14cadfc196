/*
 * Keeps a scene object at the pose of an AR anchor and removes it once its last child is gone.
 * Create places it and records the anchor with its session; Update then checks the children before
 * it follows the anchor.
 */
#include "platform/ar/ar_anchor_object.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

SceneObject* ArAnchorObject::Create(Engine& engine, const IArAnchor* anchor, Transform* parent) {
  if (!anchor) return nullptr;
  Scene* scene = parent ? parent->Object().GetScene() : nullptr;
  SceneObject* object = engine.CreateObject("Anchor", scene);
  if (parent) object->GetTransform().SetParent(parent, false);
  auto* follower = object->AddComponent<ArAnchorObject>();
  follower->_anchor = anchor;
  follower->_session = engine.Service<IArSession>();
  const Pose pose = anchor->GetPose();
  object->GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
  return object;
}

const IArAnchor* ArAnchorObject::Anchor() const {
  // Compares the session pointers before handing out the anchor, so Follow never reads an anchor
  // through a session that has been replaced.
  return _session && GetEngine().Service<IArSession>() == _session ? _anchor : nullptr;
}

void ArAnchorObject::Update() {
  Transform& transform = GetTransform();
  if (transform.ChildCount() > 0) {
    // Remembered because a new object has no children yet and would otherwise destroy itself on
    // its first Update.
    _hadChildren = true;
  } else if (_hadChildren) {
    GetEngine().Destroy(&GetObject());
    return;
  }
  Follow();
}

void ArAnchorObject::Follow() {
  const IArAnchor* anchor = Anchor();
  if (!anchor || anchor->GetTrackingState() != TrackingState::Tracking) return;
  const Pose pose = anchor->GetPose();
  GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
}

KELVARON_REGISTER_CLASS(ArAnchorObject, [](auto&) {})

}  // namespace kelvaron
