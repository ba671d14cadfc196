#include "engine/rendering/texture.hpp"

#include <algorithm>
#include <cstring>

namespace kelvaron {

int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::RGB565: return 2;
    case TextureFormat::R8: return 1;
    case TextureFormat::R16: return 2;
    case TextureFormat::RGBA8: return 4;
    case TextureFormat::RGBAHalf: return 8;
    case TextureFormat::RGBAFloat: return 16;
    case TextureFormat::RFloat: return 4;
    case TextureFormat::RGFloat: return 8;
  }
  return 4;
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipmaps) {
  Reinitialize(width, height, format, mipmaps);
}

void Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipmaps) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  format_ = format;
  mipmaps_ = mipmaps;
  data_.assign(static_cast<std::size_t>(width_) * height_ * BytesPerPixel(format), 0);
  gpuNewer_ = false;
  Touch();
}

bool Texture2D::LoadRawTextureData(const void* bytes, std::size_t size) {
  if (size != data_.size() || (size > 0 && !bytes)) return false;
  if (size > 0) std::memcpy(data_.data(), bytes, size);
  gpuNewer_ = false;
  Touch();
  return true;
}

}  // namespace kelvaron
