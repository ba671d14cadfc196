#pragma once
// Hit testing of UI: the graphics under a screen point that take pointers (raycast targets not
// under a group that lets pointers through), topmost first.
#include <vector>

#include "core/math.hpp"
#include "engine/ui/ui_layout.hpp"

namespace kelvaron {

class Engine;
class Graphic;
class Selectable;

struct UiRaycastHit {
  Graphic* graphic = nullptr;
  UiElement element;
};

std::vector<UiRaycastHit> RaycastUi(Engine& engine, Vec2 screenPoint);

// The control that handles pointers on an object: the first active, enabled control on the object
// or above it, or null.
Selectable* ControlFor(const SceneObject& object);

}  // namespace kelvaron
