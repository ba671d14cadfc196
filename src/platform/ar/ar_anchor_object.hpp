#pragma once
// A scene object that follows an AR anchor: every frame it takes the anchor's world pose while the
// anchor is tracked, and keeps its last pose while tracking is paused or lost. Objects pinned to a
// real-world spot become its children. The anchor belongs to the session that made it; once the
// engine's session is another one (or gone) the object no longer reads it. An anchor object whose
// children have all gone destroys itself, so pinned objects leave no empty anchors behind.
#include "engine/component.hpp"

namespace kelvaron {

class IArAnchor;
class IArSession;
class Transform;

class ArAnchorObject : public Component {
 public:
  // A new object named "Anchor" under `parent` (the scene root when null; the parent should sit
  // at the world origin) that follows `anchor`, already at its pose. Null without an anchor.
  static SceneObject* Create(Engine& engine, const IArAnchor* anchor, Transform* parent);

  const IArAnchor* Anchor() const;
  void Update() override;

 private:
  void Follow();

  const IArAnchor* _anchor = nullptr;
  const IArSession* _session = nullptr;
  bool _hadChildren = false;
};

}  // namespace kelvaron
