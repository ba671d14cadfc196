#pragma once
// The effects' tests render in the evaluation library's headless AR scene.
#include "evaluation/ar_scene.hpp"

namespace kelvaron::testing {

using ArTestScene = evaluation::ArScene;
using evaluation::ArCameraDriver;
using evaluation::GlDevice;

}  // namespace kelvaron::testing
