#pragma once
// The smallest and largest depth (millimetres) on a grid of every `step`-th row and column of a
// depth array, zeros (no depth) included. Nothing when the array is empty, the size is not
// positive or the array is shorter than width x height (a depth image between sizes).
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvaron {

struct DepthRange {
  int min = 0;
  int max = 0;
  int samples = 0;
};

std::optional<DepthRange> ScanDepthRange(const std::vector<std::int16_t>& depth, int width,
                                         int height, int step);

}  // namespace kelvaron
