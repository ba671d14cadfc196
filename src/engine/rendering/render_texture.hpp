#pragma once
// A texture the GPU renders into, optionally with a depth buffer and mipmaps.
#include "engine/rendering/texture.hpp"

namespace kelvaron {

class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, TextureFormat format = TextureFormat::RGBA8,
                bool depthBuffer = true, bool mipmaps = false);
  bool HasDepthBuffer() const { return _depthBuffer; }
  bool AutoGenerateMips() const { return _autoGenerateMips; }
  void SetAutoGenerateMips(bool on) { _autoGenerateMips = on; }
  // Changes size or format; the device reallocates the GPU target.
  void Resize(int width, int height);

 private:
  bool _depthBuffer;
  bool _autoGenerateMips = true;
};

}  // namespace kelvaron
