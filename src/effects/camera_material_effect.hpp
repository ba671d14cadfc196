#pragma once
// Draws the main camera's image through a material as the last of the camera's image effects,
// for the demos whose controllers only set a material's properties (depth of field, point-light
// relighting). While this component is enabled a relay on the main camera copies the rendered
// frame (as "_MainTex") through `EffectMaterial`'s pass `Pass`; disabled or destroyed, the relay
// goes and the camera is as before. Without a material the image passes through unchanged;
// without a main camera it logs a warning and does nothing. A shader with a pass named "Reduced"
// has it drawn first at half size for `Pass` to read (see reduced_pass_blit.hpp).
#include <memory>

#include "effects/image_effect_relay.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Material;

class CameraMaterialEffect : public Component {
 public:
  std::shared_ptr<Material> EffectMaterial;
  int Pass = 0;

  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<ImageEffectRelay> _relay;
};

}  // namespace kelvaron
