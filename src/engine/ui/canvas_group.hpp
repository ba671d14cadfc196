#pragma once
// A canvas group fades and locks a whole UI subtree: its alpha multiplies the alpha of every
// graphic below it (and of nested groups), a group that is not interactable makes the controls
// below it ignore input, and one that does not block raycasts lets pointers pass through its
// graphics.
#include "engine/component.hpp"

namespace kelvaron {

class SceneObject;

class CanvasGroup : public Component {
 public:
  float Alpha = 1.0f;
  bool Interactable = true;
  bool BlocksRaycasts = true;
  bool IgnoreParentGroups = false;
};

// The combined effect of the groups on an object and its ancestors.
struct GroupState {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState EffectiveGroupState(const SceneObject& object);

}  // namespace kelvaron
