#include "engine/rendering/texture.hpp"

#include <algorithm>
#include <cmath>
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

namespace {
float HalfToFloat(std::uint16_t h) {
  const std::uint32_t sign = (h >> 15) & 1u, exponent = (h >> 10) & 0x1Fu, mantissa = h & 0x3FFu;
  float value;
  if (exponent == 0) value = std::ldexp(static_cast<float>(mantissa), -24);
  else if (exponent == 31) value = mantissa ? NAN : INFINITY;
  else value = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
  return sign ? -value : value;
}
}  // namespace

std::uint16_t Texture2D::GetPixel16(int x, int y) const {
  if (width_ <= 0 || height_ <= 0 || BytesPerPixel(format_) != 2) return 0;
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 2;
  return static_cast<std::uint16_t>(data_[i] | (data_[i + 1] << 8));
}

Color Texture2D::GetPixel(int x, int y) const {
  if (width_ <= 0 || height_ <= 0) return Color::Clear();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * BytesPerPixel(format_);
  const std::uint8_t* p = data_.data() + i;
  auto f32 = [p](int k) {
    float f;
    std::memcpy(&f, p + 4 * k, 4);
    return f;
  };
  auto f16 = [p](int k) {
    return HalfToFloat(static_cast<std::uint16_t>(p[2 * k] | (p[2 * k + 1] << 8)));
  };
  switch (format_) {
    case TextureFormat::RGB565: {
      const std::uint16_t v = GetPixel16(x, y);
      return {((v >> 11) & 31) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f};
    }
    case TextureFormat::R8: return {p[0] / 255.0f, 0, 0, 1};
    case TextureFormat::R16: return {GetPixel16(x, y) / 65535.0f, 0, 0, 1};
    case TextureFormat::RGBA8: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    case TextureFormat::RGBAHalf: return {f16(0), f16(1), f16(2), f16(3)};
    case TextureFormat::RGBAFloat: return {f32(0), f32(1), f32(2), f32(3)};
    case TextureFormat::RFloat: return {f32(0), 0, 0, 1};
    case TextureFormat::RGFloat: return {f32(0), f32(1), 0, 1};
  }
  return Color::Clear();
}

}  // namespace kelvaron
