#pragma once
// What the camera sees, measured from the depth hub's current depth array: the median depth of the
// view and the depth under a screen point. Demos size and place their virtual content from these,
// so that what was laid out for a room still fits a desk seen from half a metre or a hall.
//
// Each measure reports nothing before the hub is initialised, without the runtime's C library
// session (through which the depth array comes), or when too little of the image has depth to
// trust (holes count as no depth, never as zero distance).
#include <optional>

#include "core/math.hpp"

namespace kelvaron::view_measure {

// The median of the valid depths in view (metres), over a sparse grid of depth pixels; nothing
// when fewer than `validShareAtLeast` of them have depth.
std::optional<float> MedianDepthM(float validShareAtLeast = 0.1f);
// The depth (metres) under a screen UV (0..1, origin bottom-left), from the nearest pixel with depth
// within a few pixels of it; nothing without one.
std::optional<float> DepthUnderScreenUV(Vec2 uv);
// How much content laid out for a view at `authoredM` is scaled for a view at `measuredM`:
// their ratio, clamped to [minScale, maxScale].
float ScaleFor(float measuredM, float authoredM, float minScale, float maxScale);

}  // namespace kelvaron::view_measure
