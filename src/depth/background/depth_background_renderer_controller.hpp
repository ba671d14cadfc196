#pragma once
// Drives the brightness and gamma correction of the demo background renderer's material.
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Renderer;
class SceneObject;

class DepthBackgroundRendererController : public Component {
 public:
  Ref<SceneObject> FirstPersonCamera;  // the main camera's object when empty

  // Takes effect on the material in the next frame.
  void EnableGammaCorrection(bool gamma);

  void Start() override;
  void Update() override;

 private:
  void UpdateShaderVariables();

  bool _gammaCorrection = true;
  Ref<Renderer> _backgroundRenderer;
};

}  // namespace kelvaron
