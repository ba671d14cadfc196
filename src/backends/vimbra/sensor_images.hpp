#pragma once
// The images that the simulated sensors produce, in the layouts the runtime hands out.
#include <cstdint>
#include <vector>

#include "platform/ar/ar_cpu_image.hpp"

namespace kelvaron::vimbra {

// Depth in millimetres along the viewing axis, 0 = none; row 0 first, tightly packed.
struct DepthImage16 {
  int width = 0;
  int height = 0;
  std::int64_t timestampNs = 0;
  std::vector<std::uint16_t> millimetres;
  std::uint16_t At(int x, int y) const {
    return millimetres[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

// Raw depth confidence, 0 = no raw depth, else 1..255; same layout as the raw depth.
struct ConfidenceImage8 {
  int width = 0;
  int height = 0;
  std::int64_t timestampNs = 0;
  std::vector<std::uint8_t> values;
};

// Camera image for the GPU: RGBA8, row 0 first, tightly packed, display (sRGB) colours.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::int64_t timestampNs = 0;
  std::vector<std::uint8_t> rgba;
};

// Camera image for the CPU: YUV 4:2:0 (full-range BT.601) in one buffer, as a phone's camera
// delivers it: the luma rows (`yRowStride` bytes each), then the chroma rows (`uvRowStride` bytes
// each) in which the samples of each 2 x 2 block are interleaved V, U. So the V plane starts at
// the first chroma byte and the U plane one byte later, both with pixel stride 2. The buffer runs
// on for one more chroma row, so that readers that copy whole rows from the U plane stay inside.
struct YuvImage {
  int width = 0;
  int height = 0;
  std::int64_t timestampNs = 0;
  int yRowStride = 0;
  int uvRowStride = 0;
  std::size_t chromaOffset = 0;
  std::vector<std::uint8_t> buffer;

  std::uint8_t* Y() { return buffer.data(); }
  const std::uint8_t* Y() const { return buffer.data(); }
  std::uint8_t* Vu() { return buffer.data() + chromaOffset; }
  const std::uint8_t* Vu() const { return buffer.data() + chromaOffset; }
};

// The planes of each image as the runtime hands them out (pointers into the image).
std::vector<ArImagePlane> PlanesOf(const DepthImage16& image);
std::vector<ArImagePlane> PlanesOf(const ConfidenceImage8& image);
std::vector<ArImagePlane> PlanesOf(const RgbaImage& image);
std::vector<ArImagePlane> PlanesOf(const YuvImage& image);  // Y, U, V

}  // namespace kelvaron::vimbra
