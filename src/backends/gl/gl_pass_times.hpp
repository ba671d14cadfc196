#pragma once
// Where the renderer's time goes, pass by pass: with KELVARON_PASS_TIMES set (to anything but
// "0"), every draw, full-screen pass, depth copy, upload and read-back is bracketed by glFinish
// and its wall time summed under a label (what it draws with, and the target's size). The device
// logs the table, per frame, when it is destroyed. Waiting for the GPU after every pass slows the
// frame down, so this is for finding the dear passes, not for timing the frame: run it with one
// rasteriser thread (LP_NUM_THREADS=1) so that a pass's wall time is the CPU time it costs.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace kelvaron {

class GlPassTimes {
 public:
  GlPassTimes();
  bool Enabled() const { return _enabled; }

  // Times one pass from its construction to its destruction (nothing when disabled). `what`
  // names it (a callable returning a string, called only when timing).
  class Scope {
   public:
    template <typename What>
    Scope(GlPassTimes& times, const char* kind, What what, int width, int height) {
      if (times.Enabled()) Start(times, std::string(kind) + " " + what() + " " + Size(width, height));
    }
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    static std::string Size(int width, int height);
    void Start(GlPassTimes& times, std::string label);
    GlPassTimes* _times = nullptr;
    std::string _label;
    std::chrono::steady_clock::time_point _start;
  };

  // The table: label, calls and milliseconds per frame, dearest first.
  std::string Table(std::int64_t frames) const;

 private:
  struct Entry {
    double ms = 0;
    std::int64_t calls = 0;
  };
  bool _enabled = false;
  std::map<std::string, Entry> _entries;
};

}  // namespace kelvaron
