#pragma once
// Progress of long runs on the terminal: a line every couple of seconds, never for short runs, and
// none when the log is quieter than information (-q).
#include <chrono>
#include <cstdio>
#include <string>

#include "core/log.hpp"

namespace kelvaron::app {

class Progress {
 public:
  Progress(std::string what, long long total) : _what(std::move(what)), _total(total) {}
  void Update(long long done) {
    auto now = Clock::now();
    if (now - _last < std::chrono::seconds(2) || !Log::Prints(LogLevel::Info)) return;
    _last = now;
    double elapsed = std::chrono::duration<double>(now - _start).count();
    double rate = done / std::max(elapsed, 1e-9);
    double left = rate > 0 ? (_total - done) / rate : 0;
    std::fprintf(stderr, "%s: %lld/%lld (%.0f%%), %.1f per second, about %.0f s left\n",
                 _what.c_str(), done, _total, 100.0 * done / std::max(1LL, _total), rate, left);
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::string _what;
  long long _total;
  Clock::time_point _start = Clock::now();
  Clock::time_point _last = _start;
};

}  // namespace kelvaron::app
