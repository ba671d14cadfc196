#pragma once
// Shows or hides the carousel's canvases, or every control of the app.
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;

class ToggleUIVisibility : public Component {
 public:
  std::vector<Ref<SceneObject>> CarouselCanvases;

  void CarouselVisible(bool visible);
  void AllUIVisible(bool visible);
};

}  // namespace kelvaron
