#pragma once
// Makes a depth texture of its own the main texture of its object's renderer material, refreshed
// every frame through the depth hub's data source (which refills the source's matching array too).
#include <memory>

#include "depth/binding/depth_texture_binder.hpp"

namespace kelvaron {

class DepthTextureProvider : public DepthTextureBinder {
 public:
  bool UseRawDepth = false;

  void Start() override;
  void Update() override;

  const std::shared_ptr<Texture2D>& DepthTexture() const { return _depthTexture; }

 private:
  std::shared_ptr<Texture2D> _depthTexture;
};

}  // namespace kelvaron
