#pragma once
// Swaps the material with which the demo background renderer draws the camera image for one the
// scene chooses (a demo's own background effect).
#include <memory>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Material;
class Renderer;
class SceneObject;

class ARBackgroundMaterialReplacer : public Component {
 public:
  Ref<SceneObject> FirstPersonCamera;  // the main camera's object when empty
  std::shared_ptr<Material> ReplacementMaterial;
  bool DestroyMaterial = false;

  void Start() override;
  void OnDestroy() override;

 private:
  void ReplaceBackground();

  Ref<Renderer> _backgroundRenderer;
};

}  // namespace kelvaron
