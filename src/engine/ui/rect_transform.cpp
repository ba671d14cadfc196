/*
 * Resolves anchors, pivot and size against a parent rectangle; the pivot position and the
 * pivot-relative rectangle are computed separately.
 */
#include "engine/ui/rect_transform.hpp"

#include "engine/reflection.hpp"

namespace kelvaron {

void RectTransform::Stretch() {
  AnchorMin = Vec2(0.0f);
  AnchorMax = Vec2(1.0f);
  SizeDelta = Vec2(0.0f);
  AnchoredPosition = Vec2(0.0f);
}

// For a parent from -100 to 100, anchors 0 and 1 and pivot 0.5 give 0, plus AnchoredPosition.
Vec2 RectTransform::PivotPositionIn(const Rect& parent) const {
  Vec2 origin(parent.x, parent.y);
  Vec2 size(parent.width, parent.height);
  Vec2 lo = origin + AnchorMin * size;
  Vec2 hi = origin + AnchorMax * size;
  return lo + (hi - lo) * Pivot + AnchoredPosition;
}

Rect RectTransform::RectIn(const Rect& parent) const {
  // Anchors 0 and 1 in a 200-wide parent with SizeDelta -20 give a width of 180, starting at -90
  // for pivot 0.5.
  Vec2 size = (AnchorMax - AnchorMin) * Vec2(parent.width, parent.height) + SizeDelta;
  return {-Pivot.x * size.x, -Pivot.y * size.y, size.x, size.y};
}

KELVARON_REGISTER_CLASS(RectTransform, [](auto& c) {
  c.Field("AnchorMin", &RectTransform::AnchorMin);
  c.Field("AnchorMax", &RectTransform::AnchorMax);
  c.Field("AnchoredPosition", &RectTransform::AnchoredPosition);
  c.Field("SizeDelta", &RectTransform::SizeDelta);
  c.Field("Pivot", &RectTransform::Pivot);
})

}  // namespace kelvaron
