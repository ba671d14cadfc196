#pragma once
// Where UI elements are on the screen, and the walk over every visible graphic in drawing order:
// root canvases by sorting order (then creation order), each hierarchy depth first with parents
// before children and siblings in order.
#include <array>
#include <functional>
#include <optional>

#include "core/math.hpp"
#include "engine/ui/canvas_group.hpp"

namespace kelvaron {

class Canvas;
class Engine;
class Graphic;
class SceneObject;

// 2D affine transform in homogeneous coordinates (glm::mat3, column vectors).
using UiMatrix = glm::mat3;
Vec2 TransformPoint2D(const UiMatrix& m, Vec2 p);

struct UiElement {
  UiMatrix toScreen{1.0f};  // own space (relative to the pivot) to screen pixels
  Rect rect;                // own rectangle in own space
  // Screen pixels per own unit along x, for rasterising text at its drawn size.
  float PixelScale() const;
  // Bottom-left, bottom-right, top-right, top-left.
  std::array<Vec2, 4> ScreenCorners() const;
  Vec2 ScreenCenter() const;
  bool ContainsScreenPoint(Vec2 screen) const;
  // A screen point in own space; false when the element has no area on screen.
  bool ScreenToLocal(Vec2 screen, Vec2& local) const;
};

namespace ui_layout {

// The outermost canvas above or on the object, or null when it is not UI.
Canvas* RootCanvas(const SceneObject& object);
UiElement RootElement(const Canvas& canvas, Vec2 screenSize);
// A child placed by its rect transform (an object without one fills its parent).
UiElement ChildElement(const UiElement& parent, const SceneObject& child);
// The element of any object under a canvas.
std::optional<UiElement> Compute(const SceneObject& object, Vec2 screenSize);

// Where the object's pivot is on the screen (screen-space canvases: their world is the screen).
std::optional<Vec2> PivotScreenPosition(const SceneObject& object, Vec2 screenSize);
// Moves the object's rect transform so that its pivot lands on a screen point; false when the
// object is not a UI element with a rect transform.
bool SetPivotScreenPosition(SceneObject& object, Vec2 point, Vec2 screenSize);

// Root canvases that draw, in drawing order.
std::vector<Canvas*> RootCanvases(const Engine& engine);
using GraphicVisitor =
    std::function<void(Graphic& graphic, const UiElement& element, const GroupState& group)>;
// Every active, enabled graphic of every drawn canvas, in drawing order.
void ForEachGraphic(const Engine& engine, Vec2 screenSize, const GraphicVisitor& visit);

}  // namespace ui_layout
}  // namespace kelvaron
