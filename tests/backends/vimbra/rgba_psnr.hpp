#pragma once
// Peak signal-to-noise ratio of two RGBA images of one size, over every byte (alpha included), in
// dB; infinite for identical images. The sensors' fidelity tests hold other image paths to it.
#include <cmath>
#include <cstddef>

#include "backends/vimbra/sensor_images.hpp"

namespace kelvaron::vimbra {

inline double Psnr(const RgbaImage& a, const RgbaImage& b) {
  double squares = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) {
    const double d = double(a.rgba[i]) - double(b.rgba[i]);
    squares += d * d;
  }
  if (squares == 0) return INFINITY;
  return 10.0 * std::log10(255.0 * 255.0 / (squares / double(a.rgba.size())));
}

}  // namespace kelvaron::vimbra
