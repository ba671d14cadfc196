#pragma once
// Glue for the avatar scene's TouchDetected event: MarkTouch() drops Marker on the real surface
// seen under the first touch (from the depth map) and gives it to the avatar tagged "Andy" as its
// next target, so the avatar walks to every tap. Without depth at the touch, a marker or an avatar
// it does nothing.
#include <memory>

#include "engine/component.hpp"

namespace kelvaron {

class ObjectTemplate;

class AvatarTapTarget : public Component {
 public:
  std::shared_ptr<ObjectTemplate> Marker;
  // Markers sit this far above the surface.
  float HeightAboveSurfaceM = 0.05f;

  void MarkTouch();
};

}  // namespace kelvaron
