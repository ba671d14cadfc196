#pragma once
// Draws the camera background of the main camera with a demo's own material (the depth map, the
// fog) while the demo runs, and gives the background its previous material back when the demo goes.
// The camera image and display UVs follow to the material as the background renderer sets them;
// "_ShowColorOnly" is 0 on it while it is in use and 1 afterwards.
//
// Hooks: on start and on enable after it (swap), on disable and on destroy (restore). Works with the demo background renderer when the
// camera has one, else with the runtime's own; without either, or without a material, it does
// nothing.
#include <memory>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Material;
class Renderer;

class BackgroundMaterialOverride : public Component {
 public:
  std::shared_ptr<Material> BackgroundMaterial;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  Renderer* Background() const { return _background.Get(); }

 private:
  void Swap();
  void Restore();

  Ref<Renderer> _background;
  std::shared_ptr<Material> _previous;
};

}  // namespace kelvaron
