#pragma once
// Binds a depth texture of its own, refreshed every frame by the AR runtime, and the display UVs
// to a fixed list of materials.
#include <memory>
#include <vector>

#include "depth/binding/depth_texture_binder.hpp"

namespace kelvaron {

class AttachDepthTextureToMaterial : public DepthTextureBinder {
 public:
  std::vector<std::shared_ptr<Material>> Materials;
  bool UseRawDepth = false;

  void Start() override;
  void Update() override;

  const std::shared_ptr<Texture2D>& DepthTexture() const { return _depthTexture; }

 private:
  std::shared_ptr<Texture2D> _depthTexture;
};

}  // namespace kelvaron
