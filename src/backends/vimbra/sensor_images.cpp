/*
 * Describes each image as planes of pointer, byte length, row stride and pixel stride. Nothing is
 * copied, so the planes hold only while the image's buffer stays alive and unresized.
 */
#include "backends/vimbra/sensor_images.hpp"

namespace kelvaron::vimbra {

std::vector<ArImagePlane> PlanesOf(const DepthImage16& image) {
  const int bytes = int(image.millimetres.size() * 2);
  return {
      {reinterpret_cast<const std::uint8_t*>(image.millimetres.data()), bytes, image.width * 2, 2}};
}

std::vector<ArImagePlane> PlanesOf(const ConfidenceImage8& image) {
  return {{image.values.data(), int(image.values.size()), image.width, 1}};
}

std::vector<ArImagePlane> PlanesOf(const RgbaImage& image) {
  return {{image.rgba.data(), int(image.rgba.size()), image.width * 4, 4}};
}

std::vector<ArImagePlane> PlanesOf(const YuvImage& image) {
  const int chromaRows = image.height / 2, chromaColumns = image.width / 2;
  // Each plane ends at its own last sample, as phones report it.
  const int yLength = image.yRowStride * (image.height - 1) + image.width;
  // For 640 x 480 with a stride of 768 this is 768 * 239 + 2 * 319 + 1 = 184191 bytes; the U and V
  // ranges overlap, as their samples alternate.
  const int uvLength = image.uvRowStride * (chromaRows - 1) + 2 * (chromaColumns - 1) + 1;
  const std::uint8_t* vu = image.Vu();
  return {{image.Y(), yLength, image.yRowStride, 1},
          {vu + 1, uvLength, image.uvRowStride, 2},
          {vu, uvLength, image.uvRowStride, 2}};
}

}  // namespace kelvaron::vimbra
