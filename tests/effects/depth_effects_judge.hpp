#pragma once
// Ground truth for the depth effects that change the camera image (depth of field, mipmap blur,
// relighting): touches as a person gives them, and measures of rendered images against the true
// surfaces the simulated camera sees at each pixel.
#include <cmath>
#include <functional>
#include <vector>

#include "core/image.hpp"
#include "depth/depth_source.hpp"
#include "effects/ar_test_scene.hpp"
#include "engine/engine_system.hpp"
#include "engine/input.hpp"

namespace kelvaron::testing {

// Gives the engine touches at the start of a frame, after its input has moved on: a tap begins in
// the next frame and ends in the one after.
class TouchInjector : public EngineSystem {
 public:
  void Tap(Vec2 position) { pending_.push_back(position); }
  void BeginFrame(Engine& engine) override {
    Input& input = engine.GetInput();
    std::vector<Touch> touches;
    for (const Touch& t : input.Touches())
      if (t.phase == TouchPhase::Stationary) touches.push_back({t.fingerId, t.position, {}, TouchPhase::Ended});
    for (Vec2 p : pending_) touches.push_back({0, p, {}, TouchPhase::Began});
    pending_.clear();
    input.SetTouches(touches);
  }

 private:
  std::vector<Vec2> pending_;
};

// Makes the scene's runtime the one the depth data source reads (through the C library) for the
// life of this object, and leaves the depth hub's class-level state fresh for the next test.
class CurrentRuntime {
 public:
  explicit CurrentRuntime(ArTestScene& scene) : runtime_(scene.runtime.get()) {
    DepthSource::ResetClassState();
    vimbra::VimbraRuntime::SetCurrent(runtime_);
  }
  ~CurrentRuntime() {
    if (vimbra::VimbraRuntime::Current() == runtime_) vimbra::VimbraRuntime::SetCurrent(nullptr);
    DepthSource::ResetClassState();
  }
  CurrentRuntime(const CurrentRuntime&) = delete;
  CurrentRuntime& operator=(const CurrentRuntime&) = delete;

 private:
  vimbra::VimbraRuntime* runtime_;
};

// The true surface at every screen pixel (origin bottom-left), for the runtime's current frame.
struct TrueView {
  int width = 0, height = 0;
  std::vector<vimbra::SurfaceSample> samples;
  TrueView(const ArTestScene& scene, int w, int h) : width(w), height(h), samples(std::size_t(w) * h) {
    const auto& frame = scene.runtime->CurrentFrame();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) samples[std::size_t(y) * w + x] = frame.TrueSurfaceAtScreenPixel(x, y);
  }
  const vimbra::SurfaceSample& At(int x, int y) const { return samples[std::size_t(y) * width + x]; }
  // Whether the surface around a pixel is smooth: every pixel within `radius` hits a surface
  // within `step` metres of its depth (no object edge the sensor would blur nearby).
  bool Smooth(int x, int y, int radius, float step) const {
    if (x < radius || y < radius || x + radius >= width || y + radius >= height) return false;
    const auto& c = At(x, y);
    if (!c.hit) return false;
    for (int dy = -radius; dy <= radius; dy += radius)
      for (int dx = -radius; dx <= radius; dx += radius)
        if (!At(x + dx, y + dy).hit || std::abs(At(x + dx, y + dy).depth - c.depth) > step) return false;
    return true;
  }
  // The nearest smooth surface pixel between two screen heights (fractions), or (-1, -1).
  Vec2i NearestSmoothPixel(float fromY, float toY) const {
    Vec2i best{-1, -1};
    float nearest = 1e9f;
    for (int y = int(height * fromY); y < int(height * toY); y += 3)
      for (int x = 20; x < width - 20; x += 3)
        if (Smooth(x, y, 8, 0.05f) && At(x, y).depth < nearest) {
          nearest = At(x, y).depth;
          best = {x, y};
        }
    return best;
  }
};

// Luminance of a screen pixel (origin bottom-left) of an image read top row first.
inline float Luminance(const Image8& image, int x, int y) {
  const int row = image.height - 1 - y;
  return 0.299f * image.At(x, row, 0) + 0.587f * image.At(x, row, 1) + 0.114f * image.At(x, row, 2);
}

// Sum of squared luminance differences to the right and upper neighbour over the pixels `keep`
// selects: how much fine detail an image region holds.
inline double GradientEnergy(const Image8& image, const std::function<bool(int, int)>& keep) {
  double sum = 0;
  for (int y = 0; y + 1 < image.height; ++y)
    for (int x = 0; x + 1 < image.width; ++x) {
      if (!keep(x, y)) continue;
      const float c = Luminance(image, x, y);
      const float dx = Luminance(image, x + 1, y) - c, dy = Luminance(image, x, y + 1) - c;
      sum += dx * dx + dy * dy;
    }
  return sum;
}

}  // namespace kelvaron::testing
