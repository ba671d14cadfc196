#pragma once
// Binds a constant depth to a list of materials: a 2 x 2 5-6-5 texture whose texels all hold
// `Depth` millimetres, with fixed UV corners, so depth shaders work without an AR runtime.
#include <memory>
#include <vector>

#include "depth/binding/depth_texture_binder.hpp"

namespace kelvaron {

class AttachFakeDepthTextureToMaterial : public DepthTextureBinder {
 public:
  std::vector<std::shared_ptr<Material>> Materials;
  int Depth = 2000;  // millimetres, stored as a signed 16-bit texel (clamped to its range)

  // Writes the fixed UV corners (the texture is the same everywhere, so they only need be valid).
  static void UpdateScreenOrientationOnMaterial(Material& material);

  void Start() override;
  void Update() override;

  const std::shared_ptr<Texture2D>& DepthTexture() const { return _depthTexture; }

 private:
  std::shared_ptr<Texture2D> _depthTexture;
};

}  // namespace kelvaron
