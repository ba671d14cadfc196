/*
 * Places UI elements by carrying a matrix and a rectangle down the hierarchy, starting from the
 * root canvas, which covers the screen. Compute follows the single chain to one object, while
 * ForEachGraphic walks whole trees and also carries the group state; both place children with
 * ChildElement, so drawing and hit testing agree on positions. Nothing is cached here, so each
 * call works from the current transforms.
 */
#include "engine/ui/ui_layout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"

namespace kelvaron {

Vec2 TransformPoint2D(const UiMatrix& m, Vec2 p) {
  Vec3 r = m * Vec3(p, 1.0f);
  return {r.x, r.y};
}

// The first column is where one own unit along x lands, so its length is the scale whatever the
// rotation.
float UiElement::PixelScale() const {
  return glm::length(Vec2(toScreen[0]));
}

std::array<Vec2, 4> UiElement::ScreenCorners() const {
  return {TransformPoint2D(toScreen, {rect.x, rect.y}),
          TransformPoint2D(toScreen, {rect.xMax(), rect.y}),
          TransformPoint2D(toScreen, {rect.xMax(), rect.yMax()}),
          TransformPoint2D(toScreen, {rect.x, rect.yMax()})};
}

Vec2 UiElement::ScreenCenter() const {
  return TransformPoint2D(toScreen, rect.Center());
}

bool UiElement::ScreenToLocal(Vec2 screen, Vec2& local) const {
  // A scale of zero on either axis makes the matrix impossible to invert; such an element contains
  // no point.
  if (std::abs(glm::determinant(toScreen)) < 1e-12f) return false;
  local = TransformPoint2D(glm::inverse(toScreen), screen);
  return true;
}

bool UiElement::ContainsScreenPoint(Vec2 screen) const {
  Vec2 p;
  if (!ScreenToLocal(screen, p)) return false;
  return p.x >= rect.x && p.x <= rect.xMax() && p.y >= rect.y && p.y <= rect.yMax();
}

namespace ui_layout {
namespace {

UiMatrix Translation(Vec2 t) {
  UiMatrix m(1.0f);
  m[2] = Vec3(t, 1.0f);
  return m;
}

// The object's local rotation and scale as seen on the screen plane.
UiMatrix RotationScale(const SceneObject& object) {
  const Transform& t = object.GetTransform();
  glm::mat3 r = glm::mat3_cast(t.LocalRotation());
  Vec3 s = t.LocalScale();
  UiMatrix m(1.0f);
  // Only x and y of the rotated axes are kept, so a turn out of the screen plane foreshortens: 60
  // degrees about y makes r[0].x 0.5 and the element half as wide.
  m[0] = Vec3(r[0].x * s.x, r[0].y * s.x, 0.0f);
  m[1] = Vec3(r[1].x * s.y, r[1].y * s.y, 0.0f);
  return m;
}

// Looks at the object and everything above it, since one disabled canvas hides all that is below.
bool CanvasesEnabled(const SceneObject& object) {
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
    for (Canvas* c : t->Object().GetComponents<Canvas>())
      if (!c->Enabled()) return false;
  return true;
}

GroupState Apply(GroupState state, const SceneObject& object) {
  for (CanvasGroup* g : object.GetComponents<CanvasGroup>()) {
    if (!g->IsActiveAndEnabled()) continue;
    // The reset drops everything gathered so far, including earlier groups on this same object;
    // this group's own values still apply after it.
    if (g->IgnoreParentGroups) state = GroupState{};
    // Alphas multiply down the tree: 0.5 inside 0.5 gives 0.25. The two flags can only be switched
    // off, unless a group resets the state.
    state.alpha *= g->Alpha;
    state.interactable = state.interactable && g->Interactable;
    state.blocksRaycasts = state.blocksRaycasts && g->BlocksRaycasts;
  }
  return state;
}

// The group state is passed by value, so what one branch applies does not leak into its siblings.
// An object's own graphics are visited before its children, which puts the children on top.
void Visit(const SceneObject& object, const UiElement& element, GroupState group,
           const GraphicVisitor& visit) {
  if (!object.ActiveSelf()) return;
  for (Canvas* c : object.GetComponents<Canvas>())
    if (!c->Enabled()) return;
  group = Apply(group, object);
  for (Graphic* g : object.GetComponents<Graphic>())
    if (g->IsActiveAndEnabled()) visit(*g, element, group);
  for (const Transform* child : object.GetTransform().Children()) {
    const SceneObject& c = child->Object();
    if (!c.ActiveSelf()) continue;
    Visit(c, ChildElement(element, c), group, visit);
  }
}

}  // namespace

Canvas* RootCanvas(const SceneObject& object) {
  Canvas* root = nullptr;
  // The walk goes on to the top and overwrites the result, so the outermost canvas wins over
  // nested ones.
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
    if (Canvas* c = t->Object().GetComponent<Canvas>()) root = c;
  return root;
}

UiElement RootElement(const Canvas& canvas, Vec2 screen) {
  float scale = canvas.PixelScale(screen);
  UiElement e;
  e.toScreen = UiMatrix(1.0f);
  e.toScreen[0][0] = e.toScreen[1][1] = scale;
  // The rectangle is in canvas units: a 1920 by 1080 screen at scale 2 gives 960 by 540. The scale
  // must not be zero.
  e.rect = {0, 0, screen.x / scale, screen.y / scale};
  return e;
}

UiElement ChildElement(const UiElement& parent, const SceneObject& child) {
  UiElement e;
  if (const RectTransform* rt = child.GetComponent<RectTransform>()) {
    e.rect = rt->RectIn(parent.rect);
    // Read from right to left: rotate and scale about the pivot, move the pivot to its place in
    // the parent, then apply the parent's own mapping.
    e.toScreen =
        parent.toScreen * Translation(rt->PivotPositionIn(parent.rect)) * RotationScale(child);
  } else {
    // Without a rect transform an object fills its parent, turning about the parent's centre.
    Vec2 c = parent.rect.Center();
    // Own space has the pivot at its origin, so a parent rectangle (0, 0, 100, 50) becomes (-50,
    // -25, 100, 50).
    e.rect = {parent.rect.x - c.x, parent.rect.y - c.y, parent.rect.width, parent.rect.height};
    e.toScreen = parent.toScreen * Translation(c) * RotationScale(child);
  }
  return e;
}

std::optional<UiElement> Compute(const SceneObject& object, Vec2 screen) {
  Canvas* root = RootCanvas(object);
  if (!root) return std::nullopt;
  // The chain from the canvas down to the object.
  std::vector<const SceneObject*> chain;
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
    chain.push_back(&t->Object());
    if (&t->Object() == &root->GetObject()) break;
  }
  UiElement e = RootElement(*root, screen);
  // The chain was gathered upwards, so it is read backwards. The first entry is the canvas itself,
  // already placed by RootElement; for the canvas alone the loop does not run.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) e = ChildElement(e, **it);
  return e;
}

std::optional<Vec2> PivotScreenPosition(const SceneObject& object, Vec2 screen) {
  auto e = Compute(object, screen);
  if (!e) return std::nullopt;
  return TransformPoint2D(e->toScreen, Vec2(0.0f));
}

bool SetPivotScreenPosition(SceneObject& object, Vec2 point, Vec2 screen) {
  RectTransform* rt = object.GetComponent<RectTransform>();
  const Transform* parent = object.GetTransform().Parent();
  if (!rt || !parent) return false;
  auto p = Compute(parent->Object(), screen);
  if (!p) return false;
  Vec2 local;
  if (!p->ScreenToLocal(point, local)) return false;
  // Both points are in the parent's space. A pivot at (10, 20) sent to (25, 20) adds (15, 0).
  rt->AnchoredPosition += local - rt->PivotPositionIn(p->rect);
  return true;
}

std::vector<Canvas*> RootCanvases(const Engine& engine) {
  std::vector<Canvas*> roots;
  for (Canvas* c : engine.FindObjectsOfType<Canvas>())
    if (RootCanvas(c->GetObject()) == c && CanvasesEnabled(c->GetObject())) roots.push_back(c);
  // The sort must be stable, so that canvases with equal orders keep the order in which they were
  // found.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    return a->SortingOrder < b->SortingOrder;
  });
  return roots;
}

void ForEachGraphic(const Engine& engine, Vec2 screen, const GraphicVisitor& visit) {
  for (Canvas* canvas : RootCanvases(engine)) {
    const SceneObject& object = canvas->GetObject();
    if (!object.ActiveInHierarchy()) continue;
    // Groups above the canvas still count.
    GroupState above;
    // Starts from the parent, because Visit applies the canvas object's own groups; starting at
    // the canvas would count their alpha twice.
    if (const Transform* p = object.GetTransform().Parent())
      above = EffectiveGroupState(p->Object());
    Visit(object, RootElement(*canvas, screen), above, visit);
  }
}

}  // namespace ui_layout
}  // namespace kelvaron
