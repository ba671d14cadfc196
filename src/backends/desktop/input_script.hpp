#pragma once
// Input scripts: timed input for headless runs and tests, read from a JSON file (see
// assets/scripts/README.md). Each event fires at a frame or at a time of the frame clock and
// carries one action: touches of one or more fingers, a tap, a drag, a key press, a press or a
// hold of a UI control by object name, a slider value, a toggle state, a screen or device orientation, a frame
// capture, or quitting. Every action remembers its line in the file for error messages.
#include <optional>
#include <string>
#include <vector>

#include "core/math.hpp"
#include "core/result.hpp"
#include "engine/input.hpp"

namespace kelvaron {

struct ScriptTouch {
  int finger = 0;
  TouchPhase phase = TouchPhase::Began;
  // Screen pixels (origin bottom-left), or a fraction of the screen when `uv` is set.
  Vec2 position{0.0f};
  bool uv = false;
  bool hasPosition = true;  // ended and cancelled touches may leave the finger where it was
};

enum class ScriptActionKind {
  Touch,              // touches: one step for each listed finger
  Tap,                // touches[0]: began now, ended at the same place next frame
  Drag,               // from touches[0] to `to` over `frames` frames, then ended
  Key,                // target: the key, pressed now and released next frame
  Press,              // target: a button or toggle, clicked
  Hold,               // target: a UI control, held pressed for `frames` frames
  SetSlider,          // target, value
  SetToggle,          // target, on
  ScreenOrientation,  // screenOrientation
  DeviceOrientation,  // deviceOrientation
  Capture,            // target: the capture's name
  Quit,
};

struct ScriptAction {
  int line = 0;
  // Where the action came from, when not from the script's own file (actions added while it
  // plays); messages name it with the line.
  std::string source;
  std::optional<long long> frame;
  std::optional<double> time;
  ScriptActionKind kind = ScriptActionKind::Touch;
  std::vector<ScriptTouch> touches;
  ScriptTouch to;  // the end of a drag
  int frames = 1;  // frames a drag moves for, or a hold lasts
  std::string target;
  float value = 0;
  bool on = false;
  kelvaron::ScreenOrientation screenOrientation = kelvaron::ScreenOrientation::Portrait;
  kelvaron::DeviceOrientation deviceOrientation = kelvaron::DeviceOrientation::Portrait;
};

struct InputScript {
  std::string path;  // for messages
  std::optional<Vec2i> screenSize;
  std::vector<ScriptAction> actions;
  // "path:line" for an action's messages.
  std::string Where(const ScriptAction& action) const;
};

// Parses a script; a failure names the file and line and says what is wrong.
Result<InputScript> ParseInputScript(const std::string& text, const std::string& path);
// Reads a script from a file: as given, or under the asset root's scripts/ folder.
Result<InputScript> LoadInputScript(const std::string& path, const std::string& assetRoot = {});

bool ParseDeviceOrientation(const std::string& text, DeviceOrientation& out);

}  // namespace kelvaron
