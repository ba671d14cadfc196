#pragma once
// Keeps a list of materials supplied with the AR runtime's depth texture and the display UVs.
// Other components add materials to and remove them from `Materials` (the occlusion effect does);
// the texture is bound when Attach runs, the UV vectors every frame.
#include <memory>
#include <vector>

#include "depth/binding/depth_texture_binder.hpp"

namespace kelvaron {

class DepthTextureController : public DepthTextureBinder {
 public:
  std::vector<std::shared_ptr<Material>> Materials;
  bool UseRawDepth = false;

  // Binds the texture and the UV vectors to every material of the list, in list order.
  void Attach();

  void Start() override;
  void Update() override;

  const std::shared_ptr<Texture2D>& DepthTexture() const { return _depthTexture; }

 private:
  std::shared_ptr<Texture2D> _depthTexture;
};

}  // namespace kelvaron
