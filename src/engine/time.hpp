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
  double TimeSinceStart() const { return time_; }
  float DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  float FixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt; }
  double FixedTime() const { return fixedTime_; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float s) { timeScale_ = s; }
  std::int64_t FrameCount() const { return frameCount_; }

  // Wall-clock seconds between the starts of the last two frames the engine timed itself (0 until
  // then, and for frames stepped with a given time): what a frame really took, fixed clock or not.
  float RealDeltaTime() const { return realDeltaTime_; }
  // Real time since the engine started, whatever the frame times were.
  double RealtimeSinceStartup() const;
  // Seconds since the Unix epoch.
  static double WallClock();

  // Fixed frame time for deterministic runs (0 = measure real time between frames).
  void SetFixedFrameTime(float dt) { fixedFrameTime_ = dt; }
  float FixedFrameTime() const { return fixedFrameTime_; }
  void SetMaximumDeltaTime(float dt) { maximumDeltaTime_ = dt; }

 private:
  friend class Engine;
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastFrame_ = start_;
  double time_ = 0;
  double fixedTime_ = 0;
  double fixedAccumulator_ = 0;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  float realDeltaTime_ = 0;
  float fixedDeltaTime_ = kDefaultFixedDeltaTime;
  float fixedFrameTime_ = 0;
  float maximumDeltaTime_ = 1.0f / 3.0f;
  float timeScale_ = 1;
  std::int64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace kelvaron
