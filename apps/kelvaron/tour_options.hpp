#pragma once
// The options of `kelvaron tour`.
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "run_options.hpp"

namespace kelvaron::app {

// A quick tour's stay in each demo: enough for its actions' effects to show.
inline constexpr int kQuickFramesPerDemo = 10;

struct TourOptions {
  RunOptions session;  // world, screen, camera, timing; the scene is always the base scene
  std::string out = "out/tour";
  int framesPerDemo = 90;    // frames in each demo once it has loaded, at least (quick: 10)
  double loadTimeoutS = 30;  // frame-clock seconds a demo may take to load once the ring rests on it
  bool quick = false;        // the demos' tour actions one frame apart (quick checks)
  std::vector<std::string> demos;  // only these demos (names or scene file names); empty: all
};

// Adds the options of `kelvaron tour` to COMMAND, bound to OPTIONS (which outlives the parse);
// once parsed, the session's data folder defaults to OUT/data.
void AddTourOptions(CLI::App& command, TourOptions& options);

}  // namespace kelvaron::app
