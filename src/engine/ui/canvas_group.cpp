/*
 * Walks from an object up to its root and folds the enabled canvas groups on the way into one
 * state.
 */
#include "engine/ui/canvas_group.hpp"

#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

GroupState EffectiveGroupState(const SceneObject& object) {
  GroupState state;
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->Object().GetComponents<CanvasGroup>()) {
      if (!g->IsActiveAndEnabled()) continue;
      // Alphas multiply, so 0.5 inside 0.5 gives 0.25, while a single false flag settles the
      // result.
      state.alpha *= g->Alpha;
      state.interactable = state.interactable && g->Interactable;
      state.blocksRaycasts = state.blocksRaycasts && g->BlocksRaycasts;
      stop = stop || g->IgnoreParentGroups;
    }
    // Checked after the inner loop, so the other groups on the same object still count.
    if (stop) break;
  }
  return state;
}

KELVARON_REGISTER_CLASS(CanvasGroup, [](auto& c) {
  c.Field("Alpha", &CanvasGroup::Alpha);
  c.Field("Interactable", &CanvasGroup::Interactable);
  c.Field("BlocksRaycasts", &CanvasGroup::BlocksRaycasts);
  c.Field("IgnoreParentGroups", &CanvasGroup::IgnoreParentGroups);
})

}  // namespace kelvaron
