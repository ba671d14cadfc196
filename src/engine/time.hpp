#pragma once
// The engine's clocks: the frame clock and frame time (scaled game time), real time since
// start-up, and the wall clock.
#include <chrono>
#include <cstdint>

namespace kelvaron {

class Time {
 public:
  static constexpr float kDefaultFixedDeltaTime = 0.02f;

  // Frame clock: seconds of game time at the start of this frame, and this frame's length.
  double TimeSinceStart() const { return _time; }
  float DeltaTime() const { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
  float UnscaledDeltaTime() const { return _unscaledDeltaTime; }
  float FixedDeltaTime() const { return _fixedDeltaTime; }
  void SetFixedDeltaTime(float dt) { _fixedDeltaTime = dt; }
  double FixedTime() const { return _fixedTime; }
  float TimeScale() const { return _timeScale; }
  void SetTimeScale(float s) { _timeScale = s; }
  std::int64_t FrameCount() const { return _frameCount; }

  // Wall-clock seconds between the starts of the last two frames the engine timed itself (0 until
  // then, and for frames stepped with a given time): what a frame really took, fixed clock or not.
  float RealDeltaTime() const { return _realDeltaTime; }
  // Real time since the engine started, whatever the frame times were.
  double RealtimeSinceStartup() const;
  // Seconds since the Unix epoch.
  static double WallClock();

  // Fixed frame time for deterministic runs (0 = measure real time between frames).
  void SetFixedFrameTime(float dt) { _fixedFrameTime = dt; }
  float FixedFrameTime() const { return _fixedFrameTime; }
  void SetMaximumDeltaTime(float dt) { _maximumDeltaTime = dt; }

 private:
  friend class Engine;
  using Clock = std::chrono::steady_clock;
  Clock::time_point _start = Clock::now();
  Clock::time_point _lastFrame = _start;
  double _time = 0;
  double _fixedTime = 0;
  double _fixedAccumulator = 0;
  float _deltaTime = 0;
  float _unscaledDeltaTime = 0;
  float _realDeltaTime = 0;
  float _fixedDeltaTime = kDefaultFixedDeltaTime;
  float _fixedFrameTime = 0;
  float _maximumDeltaTime = 1.0f / 3.0f;
  float _timeScale = 1;
  std::int64_t _frameCount = 0;
  bool _inFixedStep = false;
};

}  // namespace kelvaron
