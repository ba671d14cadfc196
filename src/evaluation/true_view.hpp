#pragma once
// The true surface at every screen pixel of a frame, and measures of rendered images against it,
// for the judges of effects that change the camera image (depth of field, mipmap blur,
// relighting). Screen pixels count from the bottom-left; images are read top row first.
#include <functional>
#include <vector>

#include "backends/vimbra/vimbra_frame.hpp"
#include "core/image.hpp"

namespace kelvaron::evaluation {

struct TrueView {
  int width = 0, height = 0;
  std::vector<vimbra::SurfaceSample> samples;

  // Traces every pixel of a `w` x `h` screen through the frame.
  TrueView(const vimbra::VimbraFrame& frame, int w, int h);
  const vimbra::SurfaceSample& At(int x, int y) const { return samples[std::size_t(y) * width + x]; }
  // Whether the surface around a pixel is smooth: every pixel within `radius` hits a surface
  // within `step` metres of its depth (no object edge the sensor would blur nearby); false at the
  // screen's border.
  bool Smooth(int x, int y, int radius, float step) const;
  // The nearest smooth surface pixel between two screen heights (fractions), or (-1, -1).
  Vec2i NearestSmoothPixel(float fromY, float toY) const;
};

// Luminance of a screen pixel (origin bottom-left) of an image read top row first.
float Luminance(const Image8& image, int x, int y);

// Sum of squared luminance differences to the right and upper neighbour over the pixels `keep`
// selects: how much fine detail an image region holds.
double GradientEnergy(const Image8& image, const std::function<bool(int, int)>& keep);

}  // namespace kelvaron::evaluation
