/*
 * Adds up wall time and calls per pass label and prints them as a table averaged over the frames.
 * A Scope starts the clock when constructed and adds to its label's entry when destroyed, so the
 * GlPassTimes it points to must outlive it.
 */
#include "backends/gl/gl_pass_times.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kelvaron {

GlPassTimes::GlPassTimes() {
  const char* env = std::getenv("KELVARON_PASS_TIMES");
  // Unset, empty and "0" leave timing off; other text, even "false", turns it on.
  _enabled = env && *env && std::string(env) != "0";
}

std::string GlPassTimes::Scope::Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

void GlPassTimes::Scope::Start(GlPassTimes& times, std::string label) {
  _times = &times;
  _label = std::move(label);
  glFinish();  // what was queued before is not this pass's
  _start = std::chrono::steady_clock::now();
}

GlPassTimes::Scope::~Scope() {
  // Start was not called when timing is off, so nothing waits for the GPU.
  if (!_times) return;
  glFinish();
  Entry& e = _times->_entries[_label];
  e.ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _start)
              .count();
  ++e.calls;
}

std::string GlPassTimes::Table(std::int64_t frames) const {
  std::vector<std::pair<std::string, Entry>> rows(_entries.begin(), _entries.end());
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.second.ms > b.second.ms; });
  // 30 ms and 60 calls over 10 frames print as 3.000 and 6.00. A frame count of zero divides by
  // one.
  const double perFrame = 1.0 / static_cast<double>(std::max<std::int64_t>(1, frames));
  double total = 0;
  std::string out = "pass times over " + std::to_string(frames) +
                    " frames (ms a frame, calls a frame, pass):\n";
  char line[512];
  for (const auto& [label, e] : rows) {
    total += e.ms;
    std::snprintf(line, sizeof line, "%8.3f %6.2f  %s\n", e.ms * perFrame,
                  static_cast<double>(e.calls) * perFrame, label.c_str());
    out += line;
  }
  std::snprintf(line, sizeof line, "%8.3f         all passes\n", total * perFrame);
  return out + line;
}

}  // namespace kelvaron
