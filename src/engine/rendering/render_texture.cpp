/*
 * Describes a GPU render target and changes its size, keeping both dimensions at 1 or more.
 */
#include "engine/rendering/render_texture.hpp"

#include <algorithm>

namespace kelvaron {

RenderTexture::RenderTexture(int width, int height, TextureFormat format, bool depthBuffer,
                             bool mipmaps)
    : _depthBuffer(depthBuffer) {
  // These members belong to the base class, so the initializer list can't set them.
  _width = std::max(1, width);
  _height = std::max(1, height);
  _format = format;
  _mipmaps = mipmaps;
  _wrap = WrapMode::Clamp;
}

void RenderTexture::Resize(int width, int height) {
  _width = std::max(1, width);
  _height = std::max(1, height);
  Touch();
}

}  // namespace kelvaron
