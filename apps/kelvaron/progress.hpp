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
  Progress(std::string what, long long total) : what_(std::move(what)), total_(total) {}
  void Update(long long done) {
    auto now = Clock::now();
    if (now - last_ < std::chrono::seconds(2) || !Log::Prints(LogLevel::Info)) return;
    last_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    double rate = done / std::max(elapsed, 1e-9);
    double left = rate > 0 ? (total_ - done) / rate : 0;
    std::fprintf(stderr, "%s: %lld/%lld (%.0f%%), %.1f per second, about %.0f s left\n",
                 what_.c_str(), done, total_, 100.0 * done / std::max(1LL, total_), rate, left);
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::string what_;
  long long total_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace kelvaron::app
