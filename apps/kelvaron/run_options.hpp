#pragma once
// The options of `kelvaron run`, parsed and checked.
#include <string>
#include <vector>

#include "engine/input.hpp"

namespace kelvaron::app {

struct RunOptions {
  std::string scene = "base";
  long long frames = 100;
  double fixedDt = 0;
  unsigned long long seed = 1;
  std::string world = "room";
  std::string dataset;
  int screenWidth = 540;
  int screenHeight = 1170;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  std::string dumpDepth;
  std::string script;
  std::string out;
  bool headless = false;
};

// False with a message for a bad command line.
bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& options, std::string& error);

}  // namespace kelvaron::app
