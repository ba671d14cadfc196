#pragma once
// Rect layout of UI objects. An element's rectangle is placed inside its parent's: the anchors are
// fractions of the parent's rectangle, the pivot is the point of the element (as a fraction of its
// own size) that sits at the anchor point plus AnchoredPosition, and SizeDelta is what the size
// adds to the distance between the anchors. Rotation and scale come from the object's transform and
// turn about the pivot. Units are canvas units (screen pixels divided by the canvas's scale).
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class RectTransform : public Component {
 public:
  Vec2 AnchorMin{0.5f, 0.5f};
  Vec2 AnchorMax{0.5f, 0.5f};
  Vec2 AnchoredPosition{0.0f, 0.0f};
  Vec2 SizeDelta{100.0f, 100.0f};
  Vec2 Pivot{0.5f, 0.5f};

  // Anchors and size that fill the parent.
  void Stretch();

  // The pivot's position in the parent's space and the own rectangle relative to the pivot, for a
  // parent rectangle given relative to the parent's pivot.
  Vec2 PivotPositionIn(const Rect& parentRect) const;
  Rect RectIn(const Rect& parentRect) const;
};

}  // namespace kelvaron
