/*
 * Keeps a 2D texture's texels as one tightly packed byte vector, row after row, and converts
 * between those bytes and float colours. Replacing the whole contents clears the GPU-newer flag
 * and bumps the version, while writing a single texel changes bytes only and leaves both alone, so
 * the upload waits for Apply. Reading and writing a texel share one offset formula and mirror each
 * other's packing, so a change on one side needs the same change on the other.
 */
#include "engine/rendering/texture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvaron {

// Buffer size and texel offsets both come from this table, so a new format needs its size here as
// well as a case in SetPixel and GetPixel.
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
  _width = std::max(0, width);
  _height = std::max(0, height);
  _format = format;
  _mipmaps = mipmaps;
  // The cast makes the whole product std::size_t: 50000 x 50000 texels is already more than a
  // 32-bit int holds. A zero side gives an empty buffer.
  _data.assign(static_cast<std::size_t>(_width) * _height * BytesPerPixel(format), 0);
  _gpuNewer = false;
  Touch();
}

bool Texture2D::LoadRawTextureData(const void* bytes, std::size_t size) {
  // A null pointer passes only with size 0 on an empty texture; memcpy is then skipped, since it
  // needs valid pointers even for no bytes.
  if (size != _data.size() || (size > 0 && !bytes)) return false;
  if (size > 0) std::memcpy(_data.data(), bytes, size);
  _gpuNewer = false;
  Touch();
  return true;
}

namespace {
float HalfToFloat(std::uint16_t h) {
  const std::uint32_t sign = (h >> 15) & 1u, exponent = (h >> 10) & 0x1Fu, mantissa = h & 0x3FFu;
  float value;
  // Exponent 0 marks zero and subnormals, which have no implicit leading bit. Otherwise 0x400
  // restores that bit: 0x3C00 has exponent 15 and mantissa 0, so 1024 * 2^(15-25) = 1.
  if (exponent == 0) value = std::ldexp(static_cast<float>(mantissa), -24);
  else if (exponent == 31) value = mantissa ? NAN : INFINITY;
  else value = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
  return sign ? -value : value;
}
std::uint16_t FloatToHalf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127 + 15;
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (((bits >> 23) & 0xFFu) == 0xFFu) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0));
  if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
  if (exponent <= 0) {
    if (exponent < -10) return static_cast<std::uint16_t>(sign);
    mantissa |= 0x800000u;
    // Below the normal range the leading bit is explicit and shifted into the mantissa. For 2^-24
    // the rebiased exponent is -9, the shift 23, and 0x800000 >> 23 gives 1, the smallest half.
    const int shift = 14 - exponent;
    std::uint32_t half = mantissa >> shift;
    if ((mantissa >> (shift - 1)) & 1u) ++half;  // round half up
    return static_cast<std::uint16_t>(sign | half);
  }
  std::uint32_t half = sign | (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13);
  if (mantissa & 0x1000u) ++half;  // round half up (may carry into the exponent, as it should)
  return static_cast<std::uint16_t>(half);
}

// Rounds to the nearest step instead of truncating: 0.5 with max 255 is 127.5, which becomes 128.
std::uint32_t Fixed(float v, std::uint32_t max) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * static_cast<float>(max)));
}
}  // namespace

void Texture2D::SetPixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  const std::size_t i = (static_cast<std::size_t>(y) * _width + x) * BytesPerPixel(_format);
  std::uint8_t* p = _data.data() + i;
  auto put16 = [p](int k, std::uint32_t v) {
    p[2 * k] = static_cast<std::uint8_t>(v & 0xFF);
    p[2 * k + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  auto putF = [p](int k, float v) { std::memcpy(p + 4 * k, &v, 4); };
  switch (_format) {
    case TextureFormat::RGB565:
      // Pure red packs to 31 << 11 = 0xF800; GetPixel shifts it back down by 11 and divides by 31
      // to get 1.
      put16(0, (Fixed(c.r, 31) << 11) | (Fixed(c.g, 63) << 5) | Fixed(c.b, 31));
      break;
    case TextureFormat::R8: p[0] = static_cast<std::uint8_t>(Fixed(c.r, 255)); break;
    case TextureFormat::R16: put16(0, Fixed(c.r, 65535)); break;
    case TextureFormat::RGBA8:
      p[0] = static_cast<std::uint8_t>(Fixed(c.r, 255));
      p[1] = static_cast<std::uint8_t>(Fixed(c.g, 255));
      p[2] = static_cast<std::uint8_t>(Fixed(c.b, 255));
      p[3] = static_cast<std::uint8_t>(Fixed(c.a, 255));
      break;
    case TextureFormat::RGBAHalf:
      put16(0, FloatToHalf(c.r));
      put16(1, FloatToHalf(c.g));
      put16(2, FloatToHalf(c.b));
      put16(3, FloatToHalf(c.a));
      break;
    case TextureFormat::RGBAFloat: putF(0, c.r), putF(1, c.g), putF(2, c.b), putF(3, c.a); break;
    case TextureFormat::RFloat: putF(0, c.r); break;
    case TextureFormat::RGFloat: putF(0, c.r), putF(1, c.g); break;
  }
}

std::uint16_t Texture2D::GetPixel16(int x, int y) const {
  // Only the two-byte formats pass, so RGBAHalf returns 0 here although its channels are 16 bits
  // wide.
  if (_width <= 0 || _height <= 0 || BytesPerPixel(_format) != 2) return 0;
  x = std::clamp(x, 0, _width - 1);
  y = std::clamp(y, 0, _height - 1);
  const std::size_t i = (static_cast<std::size_t>(y) * _width + x) * 2;
  return static_cast<std::uint16_t>(_data[i] | (_data[i + 1] << 8));
}

Color Texture2D::GetPixel(int x, int y) const {
  if (_width <= 0 || _height <= 0) return Color::Clear();
  x = std::clamp(x, 0, _width - 1);
  y = std::clamp(y, 0, _height - 1);
  const std::size_t i = (static_cast<std::size_t>(y) * _width + x) * BytesPerPixel(_format);
  const std::uint8_t* p = _data.data() + i;
  auto f32 = [p](int k) {
    float f;
    std::memcpy(&f, p + 4 * k, 4);
    return f;
  };
  auto f16 = [p](int k) {
    return HalfToFloat(static_cast<std::uint16_t>(p[2 * k] | (p[2 * k + 1] << 8)));
  };
  switch (_format) {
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
