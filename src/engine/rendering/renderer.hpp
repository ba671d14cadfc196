#pragma once
// The base of components that draw something: whether they draw, and where in world space.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Renderer : public Component {
 public:
  // Axis-aligned box around what is drawn, in world space.
  virtual Bounds WorldBounds() const;
  // Bounds of the drawn geometry in the object's own space (a unit cube by default).
  virtual Bounds LocalBounds() const { return {Vec3(0.0f), Vec3(0.5f)}; }
  bool IsVisible() const { return IsActiveAndEnabled(); }
};

}  // namespace kelvaron
