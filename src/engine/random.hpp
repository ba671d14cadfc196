#pragma once
// Seedable random numbers for components.
#include <cstdint>
#include <random>

#include "core/math.hpp"

namespace kelvaron {

class Random {
 public:
  explicit Random(std::uint64_t seed = 5489u) : _engine(seed) {}
  void Seed(std::uint64_t seed) { _engine.seed(seed); }
  // Uniform in [0, 1].
  float Value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(_engine); }
  // Uniform in [min, max] for floats.
  float Range(float min, float max) { return min + (max - min) * Value(); }
  // Uniform in [min, max) for integers (max exclusive); min when the range is empty.
  int Range(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(_engine);
  }
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();
  Vec2 InsideUnitCircle();
  Quat Rotation();
  std::mt19937_64& Engine() { return _engine; }

 private:
  std::mt19937_64 _engine;
};

}  // namespace kelvaron
