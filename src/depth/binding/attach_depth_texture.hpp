#pragma once
// Binds a depth texture of its own, refreshed every frame by the AR runtime, and the display UVs
// to the shared material of its object's renderer.
#include <memory>

#include "depth/binding/depth_texture_binder.hpp"

namespace kelvaron {

class AttachDepthTexture : public DepthTextureBinder {
 public:
  bool UseRawDepth = false;
  // With raw depth: refresh every frame. Cleared, the material keeps the placeholder texture.
  bool ReprojectIntermediateRawDepth = true;

  using DepthTextureBinder::UpdateScreenOrientationOnMaterial;
  // The display UVs on this component's own material.
  void UpdateScreenOrientationOnMaterial();

  void Start() override;
  void Update() override;

  const std::shared_ptr<Texture2D>& DepthTexture() const { return _depthTexture; }

 private:
  std::shared_ptr<Texture2D> _depthTexture;
  std::shared_ptr<Material> _material;
};

}  // namespace kelvaron
