#pragma once
// The effects' tests render in the evaluation library's headless AR scene.
#include <gtest/gtest.h>

#include "evaluation/ar_scene.hpp"

namespace kelvaron::testing {

using ArTestScene = evaluation::ArScene;
using evaluation::ArCameraDriver;
using evaluation::GlDevice;

#ifdef KELVARON_TEST_WITHOUT_GL
// A CPU test program (tests/CMakeLists.txt) never starts the driver: its leaks would fail the
// sanitizer run's leak check. A test that needs GL lives in a *_gl_test.cpp file.
inline const bool kGlRefused = [] {
  GlDevice::Refusal() = [] {
    ADD_FAILURE() << "an OpenGL context was asked for in a CPU test program; move the test to a "
                     "*_gl_test.cpp file";
  };
  return true;
}();
#endif

}  // namespace kelvaron::testing
