#pragma once
// BackgroundToFogEffectController: drives the fog material. Its thickness follows the slider:
// 0.25 + 8 x smoothstep(1 - value), 8.25 at value 0 to 0.25 at value 1; the fog starts at 0.01 m
// and is white. Hooks: on start and every frame (push the values). Without a slider the value is
// taken as 0; without a material nothing is pushed.
#include <memory>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Material;
class Slider;

class BackgroundToFogEffectController : public Component {
 public:
  static constexpr float _fogMinDistance = 0.01f;
  static constexpr float _fogMaxDistance = 7.0f;
  static constexpr float _fogMinThickness = 0.25f;
  static constexpr float _fogMaxThickness = 8.0f;

  std::shared_ptr<Material> BackgroundToFogEffectMaterial;
  Ref<Slider> UISlider;

  static float ThicknessForSlider(float value);
  float FogThickness() const { return _fogThickness; }

  void Start() override;
  void Update() override;

 private:
  void UpdateThickness();
  void Push();
  float _fogThickness = 0;
  float _fogDistance = 0;
};

}  // namespace kelvaron
