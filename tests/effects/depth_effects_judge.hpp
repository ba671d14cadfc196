#pragma once
// Ground truth for the depth effects that change the camera image (depth of field, mipmap blur,
// relighting): touches as a person gives them, and the runtime the depth data source reads; the
// measures of rendered images against the true surfaces are the evaluation library's.
#include "core/image.hpp"
#include "depth/depth_source.hpp"
#include "effects/ar_test_scene.hpp"
#include "evaluation/current_runtime.hpp"
#include "evaluation/touch_injector.hpp"
#include "evaluation/true_view.hpp"

namespace kelvaron::testing {

using evaluation::TouchInjector;
using evaluation::CurrentRuntime;
using evaluation::GradientEnergy;
using evaluation::Luminance;
using evaluation::TrueView;

}  // namespace kelvaron::testing
