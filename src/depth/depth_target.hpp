#pragma once
// A material that wants the depth texture: while enabled it is registered with the depth hub, which
// then sets its depth (or raw depth) texture, the display-UV vectors and the occlusion blending
// value every frame, and refreshes the depth kind it uses.
#include <memory>

#include "engine/component.hpp"

namespace kelvaron {

class Material;

class DepthTarget : public Component {
 public:
  // Settings.
  bool UseRawDepth = false;
  // The texture becomes the material's main texture instead of "_CurrentDepthTexture".
  bool SetAsMainTexture = false;
  // Without one, the shared material of the object's renderer when it is enabled.
  std::shared_ptr<Material> DepthTargetMaterial;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace kelvaron
