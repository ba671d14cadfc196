#pragma once
// Keeps an object at the world position and rotation of another.
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;

class Copy6DofTransform : public Component {
 public:
  Ref<SceneObject> TransformSource;
  void Update() override;
};

}  // namespace kelvaron
