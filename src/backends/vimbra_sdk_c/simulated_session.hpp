#pragma once
// A simulated AR session made from a few settings, for programs that are not the app: the C
// library's session functions (platform/vimbra_sdk_c.h), the Python module and downstream C++.
// It owns a desktop runtime on a world (or playing a dataset in place of it) and nothing of the
// engine: no scene, renderer or depth hub.
//
// Life: Create() loads the world, the sensor profile and the dataset, and leaves the session
// paused with its first frame (time 0) made; Resume() binds it as the C library's native session
// and lets frames come; each Step() then gives the next frame (the first Step after Create gives
// the first frame itself, so N steps see N frames). Pause() keeps the last frame readable and
// makes no new ones. Destroying the session unbinds it.
//
// Bad settings fail Create() with the loaders' messages (a world or sensor file that does not
// load, a dataset that cannot be played); nothing is logged as an error for them.
#include <cstdint>
#include <memory>
#include <string>

#include "core/math.hpp"
#include "core/result.hpp"
#include "engine/input.hpp"
#include "platform/ar/ar_frame.hpp"
#include "platform/ar/ar_session.hpp"
#include "platform/sensor_rasterizer.hpp"

namespace kelvaron::vimbra {

class VimbraRuntime;

struct SimulatedSessionSettings {
  // A built-in world's name ("room") or a world file.
  std::string world = "room";
  // A sensor profile's name or file; empty takes the world's own, else "phone".
  std::string sensor;
  std::uint32_t seed = 1;
  // The camera image; the field of view stays that of the default 640 x 480 camera.
  Vec2i camera{640, 480};
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  // The phone's screen in pixels; (0, 0) takes a 540 x 1170 phone held as `orientation` says.
  Vec2i screen{0, 0};
  // A recording to play in place of the world (played once, to its end), or empty.
  std::string dataset;
  // Seconds from one frame to the next.
  double frameTime = 1.0 / 30.0;
  // How the sensors find what each pixel sees, and the rasteriser that can draw them (a C caller
  // has none: the ray caster renders).
  SensorRendering rendering = SensorRendering::Auto;
  SensorRasterizerFactory rasterizer;
};

class SimulatedSession {
 public:
  static Result<std::unique_ptr<SimulatedSession>> Create(const SimulatedSessionSettings& settings);
  ~SimulatedSession();
  SimulatedSession(const SimulatedSession&) = delete;
  SimulatedSession& operator=(const SimulatedSession&) = delete;

  // Binds this session as the C library's native session (taking the binding from any other)
  // and starts making frames; resuming a running session changes nothing.
  void Resume();
  void Pause();
  bool Resumed() const { return _resumed; }
  // Makes the next frame (see above). False, with the frame left as it was, while paused and
  // once a played dataset has no more frames (Message() says why).
  bool Step();
  // Frames made so far, the first one included.
  long long FrameCount() const { return _frames; }
  const std::string& Message() const { return _message; }

  const SimulatedSessionSettings& Settings() const { return _settings; }
  IArSession& Session();
  const IArFrame& Frame() const;
  // The runtime itself, for code inside this project (its header is not installed).
  VimbraRuntime& Runtime() { return *_runtime; }
  const VimbraRuntime& Runtime() const { return *_runtime; }

 private:
  explicit SimulatedSession(const SimulatedSessionSettings& settings);

  SimulatedSessionSettings _settings;
  std::unique_ptr<VimbraRuntime> _runtime;
  bool _resumed = false;
  bool _stepped = false;
  long long _frames = 1;
  std::string _message;
};

}  // namespace kelvaron::vimbra
