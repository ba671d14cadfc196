/*
 * Real time comes from the steady clock, which never runs backwards; the wall clock can jump when
 * adjusted.
 */
#include "engine/time.hpp"

namespace kelvaron {

double Time::RealtimeSinceStartup() const {
  return std::chrono::duration<double>(Clock::now() - _start).count();
}

double Time::WallClock() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace kelvaron
