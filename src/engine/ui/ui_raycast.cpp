/*
 * Finds what lies under a pointer by reusing the drawing walk, then finds the control that answers
 * for an object by climbing its parents.
 */
#include "engine/ui/ui_raycast.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/selectable.hpp"

namespace kelvaron {

std::vector<UiRaycastHit> RaycastUi(Engine& engine, Vec2 point) {
  std::vector<UiRaycastHit> hits;
  ui_layout::ForEachGraphic(
      engine, engine.GetInput().ScreenSize(),
      [&](Graphic& g, const UiElement& e, const GroupState& group) {
        if (g.RaycastTarget && group.blocksRaycasts && e.ContainsScreenPoint(point))
          hits.push_back({&g, e});
      });
  // The walk runs back to front, so reversing puts the topmost graphic first.
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Selectable* ControlFor(const SceneObject& object) {
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
    for (Selectable* s : t->Object().GetComponents<Selectable>())
      if (s->IsActiveAndEnabled()) return s;
  return nullptr;
}

}  // namespace kelvaron
