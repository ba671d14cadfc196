/*
 * Keeps the size of a render target at one pixel or more, both when it is made and when it is
 * resized.
 */
#include "engine/rendering/render_texture.hpp"

#include <algorithm>

namespace kelvaron {

RenderTexture::RenderTexture(int width, int height, TextureFormat format, bool depthBuffer,
                             bool mipmaps)
    : depthBuffer_(depthBuffer) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  format_ = format;
  mipmaps_ = mipmaps;
  wrap_ = WrapMode::Clamp;
}

// Only the size changes here; format, depth buffer and mipmap settings stay as constructed.
void RenderTexture::Resize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  Touch();
}

}  // namespace kelvaron
