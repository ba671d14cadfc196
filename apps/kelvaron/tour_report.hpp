#pragma once
// The tour's findings: per demo whether it loaded, its frames and frame times, and every warning
// and error logged while it was visited; written as report.json and as a summary a person reads.
#include <string>
#include <vector>

namespace kelvaron::app {

struct DemoReport {
  std::string name;
  std::string caption;
  std::string file;
  bool loaded = false;
  std::string failure;       // why it did not load
  double secondsToLoad = 0;  // frame clock, from the start of its visit to the end of its load
  int visitFrames = 0;       // frames from the start of its visit to the next visit
  int frames = 0;            // frames it ran once loaded
  // Wall time of each of those frames: the whole engine frame, rendering and reading the screen
  // back included, encoding the video not.
  std::vector<double> frameMs;
  // CPU time of the whole process over those frames (every thread: sensors, pipeline,
  // rasteriser), the cost of a frame to the machine rather than to the clock.
  double cpuMs = 0;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::vector<std::string> captures;  // files written for it
  std::string sheet;                  // the one of them the contact sheet shows
  std::string controls;               // how its controls were worked
  // The share of the sheet frame's pixels that its effect changes, and the bounds its tour section
  // gives (see effect_share.hpp); negative when not measured.
  double effectShare = -1, effectLeast = 0, effectMost = 1;

  double MedianMs() const;
  double WorstMs() const;
  double CpuMsPerFrame() const { return frames > 0 ? cpuMs / frames : 0; }
};

struct TourReport {
  std::string world;
  std::string sensor;  // the sensor profile the tour ran with
  int screenWidth = 0, screenHeight = 0;
  double frameTimeS = 0;  // the fixed frame time
  int totalFrames = 0;
  double wallSeconds = 0;
  std::string video, contactSheet;
  // Logged before the first visit began (start-up of the app and the base scene).
  std::vector<std::string> startupWarnings;
  std::vector<std::string> startupErrors;
  std::vector<DemoReport> demos;
  std::string abort;  // why the tour stopped early, if it did

  // Every demo loaded and nothing logged an error.
  bool Ok() const;
};

std::string ReportJson(const TourReport& report);
std::string ReportText(const TourReport& report);

}  // namespace kelvaron::app
