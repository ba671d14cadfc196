#pragma once
// The options of `kelvaron run`, parsed and checked.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "engine/input.hpp"

namespace kelvaron::app {

struct RunOptions {
  std::string scene = "base";
  // Frames to run; -1 when not given: 100 headless, in a window until it is closed.
  long long frames = -1;
  double fixedDt = 0;
  std::uint64_t seed = 1;
  std::string world = "room";
  // Sensor profile by name or file; empty: the world's choice, else "phone".
  std::string sensor;
  // A dataset played (looping) in place of the simulated world.
  std::string dataset;
  // The app's persistent data directory (where the recorder keeps its file); empty: the user's
  // data directory.
  std::string dataDir;
  // Whether --screen or --orientation were given (a dataset otherwise picks the orientation).
  bool screenGiven = false;
  int screenWidth = 540;
  int screenHeight = 1170;
  // The simulated camera image's size; 0 keeps the runtime's own (smaller is cheaper to simulate).
  int cameraWidth = 0;
  int cameraHeight = 0;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  std::string dumpDepth;         // 16-bit millimetres and 8-bit confidence (depth_dump.hpp)
  std::string dumpDepthPreview;  // the same as colour pictures
  std::string script;
  std::string out;
  bool headless = false;
  // Whether the simulated device reports depth support (--no-depth turns it off).
  bool depthSupported = true;
  // Whether the next frame's sensor images are made while the current frame renders
  // (--serial-sensors turns it off: each image is made when first asked for).
  bool pipelinedSensors = true;
  // How the sensors find what each pixel sees: "auto" (drawn through OpenGL when a context can be
  // had, else ray cast), "raster" (OpenGL or fail) or "ray-cast".
  std::string sensorImages = "auto";
  // Whether the app's own quit (a demo's Quit control, the back key) ends the run; a tour keeps going.
  bool quitEndsRun = true;
};

// Adds the options of `kelvaron run` to COMMAND, bound to OPTIONS (which outlives the parse).
void AddRunOptions(CLI::App& command, RunOptions& options);
// Adds the options that `run` and `tour` share: world or dataset, sensors, screen, camera,
// timing, seed, headless, data folder.
void AddSessionOptions(CLI::App& command, RunOptions& options);

}  // namespace kelvaron::app
