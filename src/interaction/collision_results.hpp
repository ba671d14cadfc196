#pragma once
// The outcome of testing one world point against the current depth map.
#include <cstdint>

namespace kelvaron {

enum class CollisionResults : std::int32_t {
  // No depth where the point projects (0 in the depth map, or outside the depth image).
  InvalidDepth = -1,
  // In front of the real surface, or behind it by no more than the threshold.
  NoCollision = 0,
  // Behind the real surface by more than the threshold.
  Collided = 1,
};

}  // namespace kelvaron
