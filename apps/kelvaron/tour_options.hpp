#pragma once
// The options of `kelvaron tour`, parsed and checked.
#include <string>
#include <vector>

#include "run_options.hpp"

namespace kelvaron::app {

struct TourOptions {
  RunOptions session;  // world, screen, camera, timing; the scene is always the base scene
  std::string out = "out/tour";
  int framesPerDemo = 90;    // frames in each demo once it has loaded, at least
  double loadTimeoutS = 30;  // frame-clock seconds a demo may take to load once the ring rests on it
  bool quick = false;        // the demos' tour actions one frame apart (quick checks)
  std::vector<std::string> demos;  // only these demos (names or scene file names); empty: all
};

// False with a message for a bad command line.
bool ParseTourOptions(const std::vector<std::string>& args, TourOptions& options,
                      std::string& error);

}  // namespace kelvaron::app
