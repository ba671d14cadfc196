#pragma once
// Small CPU images and PNG files. Pixels are row-major with row 0 first; in a PNG file row 0 is the
// top row. GPU read-backs come bottom row first: FlipRows() before writing them.
//
//   Image8 frame(640, 480, 4);
//   frame.At(x, y, 0) = 255;
//   if (auto written = WritePng(dir + "/frame.png", frame); !written) Log::Error(written.Error());
//
//   Result<Image16> depth = ReadPng16("depth.png");  // millimetres stay exact
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace kelvaron {

// 8-bit image with 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA) interleaved channels.
struct Image8 {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;  // width * height * channels

  Image8() = default;
  // Zero-filled.
  Image8(int _width, int _height, int _channels);

  bool Empty() const { return width <= 0 || height <= 0; }
  std::size_t Index(int x, int y, int c = 0) const {
    return (static_cast<std::size_t>(y) * width + x) * channels + c;
  }
  std::uint8_t& At(int x, int y, int c = 0) { return pixels[Index(x, y, c)]; }
  std::uint8_t At(int x, int y, int c = 0) const { return pixels[Index(x, y, c)]; }
  std::uint8_t* Row(int y) { return pixels.data() + Index(0, y); }
  const std::uint8_t* Row(int y) const { return pixels.data() + Index(0, y); }
  void FlipRows();
  friend bool operator==(const Image8&, const Image8&) = default;
};

// Single-channel 16-bit image (depth in millimetres, for instance); values in host byte order.
struct Image16 {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels;  // width * height

  Image16() = default;
  // Zero-filled.
  Image16(int _width, int _height);

  bool Empty() const { return width <= 0 || height <= 0; }
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }
  std::uint16_t& At(int x, int y) { return pixels[Index(x, y)]; }
  std::uint16_t At(int x, int y) const { return pixels[Index(x, y)]; }
  void FlipRows();
  friend bool operator==(const Image16&, const Image16&) = default;
};

// Reads any PNG as 8 bits per channel: palettes and low bit depths are expanded, transparency
// becomes an alpha channel, 16-bit samples are scaled down. `channels` 1 to 4 converts to that
// layout (grey from colour uses the standard luminance weights; a missing alpha reads as opaque);
// 0 keeps the file's own. Sample values are not gamma-corrected.
Result<Image8> ReadPng8(const std::string& path, int channels = 0);
Result<Image8> DecodePng8(std::span<const std::uint8_t> bytes, int channels = 0);

// Reads a 16-bit grey PNG exactly (PNG stores the samples big-endian; they arrive in host order).
// Any other kind of PNG is an error, so that an 8-bit file never passes for depth.
Result<Image16> ReadPng16(const std::string& path);
Result<Image16> DecodePng16(std::span<const std::uint8_t> bytes);

// zlib compression level 0 (none, fastest) to 9 (smallest).
Result<void> WritePng(const std::string& path, const Image8& image, int compressionLevel = 6);
Result<void> WritePng(const std::string& path, const Image16& image, int compressionLevel = 6);
Result<std::vector<std::uint8_t>> EncodePng(const Image8& image, int compressionLevel = 6);
Result<std::vector<std::uint8_t>> EncodePng(const Image16& image, int compressionLevel = 6);

}  // namespace kelvaron
