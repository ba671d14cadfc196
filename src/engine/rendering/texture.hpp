#pragma once
// Textures as engine objects: size, format, sampling and (for 2D textures) their bytes on the CPU.
// The render device keeps the GPU copy and re-uploads when the version changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.hpp"

#include "engine/object.hpp"
#include "engine/rendering/gpu_resource.hpp"

namespace kelvaron {

enum class TextureFormat {
  RGB565,     // 16 bits: 5 red, 6 green, 5 blue (depth images keep millimetres in these bits)
  R8,         // one 8-bit channel
  R16,        // one 16-bit channel
  RGBA8,      // 8 bits per channel
  RGBAHalf,   // 16-bit float per channel
  RGBAFloat,  // 32-bit float per channel
  RFloat,     // one 32-bit float channel
  RGFloat,    // two 32-bit float channels
};

int BytesPerPixel(TextureFormat format);

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Clamp, Repeat };

class Texture : public Object {
 public:
  int Width() const { return _width; }
  int Height() const { return _height; }
  TextureFormat Format() const { return _format; }
  bool HasMipmaps() const { return _mipmaps; }
  FilterMode Filter() const { return _filter; }
  void SetFilter(FilterMode f) { _filter = f; }
  WrapMode Wrap() const { return _wrap; }
  void SetWrap(WrapMode w) { _wrap = w; }

  // Bumped whenever size, format or contents change, so the device knows to upload.
  std::uint64_t Version() const { return _version; }
  std::shared_ptr<GpuResource>& Gpu() const { return _gpu; }

 protected:
  void Touch() { ++_version; }
  int _width = 0;
  int _height = 0;
  TextureFormat _format = TextureFormat::RGBA8;
  bool _mipmaps = false;
  FilterMode _filter = FilterMode::Bilinear;
  WrapMode _wrap = WrapMode::Repeat;

 private:
  std::uint64_t _version = 1;
  mutable std::shared_ptr<GpuResource> _gpu;
};

class Texture2D : public Texture {
 public:
  Texture2D() : Texture2D(2, 2, TextureFormat::RGBA8, false) {}
  Texture2D(int width, int height, TextureFormat format, bool mipmaps);

  // Reallocates to a new size and format; the contents become zero.
  void Reinitialize(int width, int height, TextureFormat format, bool mipmaps);
  void Reinitialize(int width, int height) { Reinitialize(width, height, _format, _mipmaps); }
  void Resize(int width, int height, TextureFormat format, bool mipmaps) {
    Reinitialize(width, height, format, mipmaps);
  }
  // Replaces the contents with raw texel bytes in the texture's format (little-endian), row 0 first.
  // Returns false (and changes nothing) when the byte count does not match the size.
  bool LoadRawTextureData(const void* bytes, std::size_t size);
  // Marks the CPU bytes as changed, for the device to upload.
  void Apply() { Touch(); }

  const std::vector<std::uint8_t>& RawData() const { return _data; }
  // One texel of the CPU bytes as a colour (channels a format lacks read as 0, alpha as 1; 5-6-5
  // and 16-bit channels are normalised). Out-of-range coordinates clamp.
  Color GetPixel(int x, int y) const;
  // Writes one texel of the CPU bytes from a colour in the texture's format (channels clamp to
  // 0..1 for fixed-point formats); call Apply to upload. Out-of-range coordinates do nothing.
  void SetPixel(int x, int y, const Color& color);
  // The 16-bit value of a 5-6-5 or R16 texel (depth textures keep millimetres so).
  std::uint16_t GetPixel16(int x, int y) const;
  std::vector<std::uint8_t>& MutableRawData() { return _data; }

  // Contents changed on the GPU (copies, read-backs into the texture) are authoritative there; the
  // device sets this so that readers of RawData know to ask the device first.
  bool GpuNewer() const { return _gpuNewer; }
  void SetGpuNewer(bool newer) { _gpuNewer = newer; }

 private:
  std::vector<std::uint8_t> _data;
  bool _gpuNewer = false;
};

}  // namespace kelvaron
