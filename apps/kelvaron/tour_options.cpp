/*
 * Turns the tour command's arguments into a TourOptions, checking them in order and stopping at
 * the first bad one. Values go straight into the caller's struct as they pass, so a false return
 * can leave it partly filled, with the reason in the error string. The data directory is derived
 * last, once both the output folder and the session options are known.
 */
#include "tour_options.hpp"

#include <sstream>

#include "command_line.hpp"

namespace kelvaron::app {

bool ParseTourOptions(const std::vector<std::string>& args, TourOptions& o, std::string& error) {
  CommandLine cl(args,
                 {"out", "world", "dataset", "screen", "camera", "orientation", "frames-per-demo",
                  "fixed-dt", "seed", "load-timeout", "data-dir", "sensor", "demos"},
                 {"headless", "quick", "serial-sensors"});
  if (!cl.ExpectNoPositional()) {
    error = cl.Error();
    return false;
  }
  // A steady frame clock: the video plays at the pace the demos ran at, and runs repeat.
  o.session.fixedDt = 1.0 / 30.0;
  o.out = cl.Get("out", o.out);
  o.quick = cl.Has("quick");
  if (cl.Has("demos")) {
    std::stringstream list(cl.Get("demos", ""));
    // Empty pieces are skipped: "a,,b" gives a and b.
    for (std::string name; std::getline(list, name, ',');)
      if (!name.empty()) o.demos.push_back(name);
    if (o.demos.empty()) {
      error = "--demos needs demo names separated by commas";
      return false;
    }
  }
  if (auto n = cl.GetInt("frames-per-demo")) {
    if (*n < 1 || *n > 100000) {
      error = "--frames-per-demo needs a number of frames from 1 to 100000";
      return false;
    }
    o.framesPerDemo = static_cast<int>(*n);
  }
  if (auto t = cl.GetNumber("load-timeout")) {
    // The negated comparison also refuses NaN, which compares false with everything.
    if (!(*t > 0)) {
      error = "--load-timeout needs a number of seconds above 0";
      return false;
    }
    o.loadTimeoutS = *t;
  }
  if (!cl.Ok()) {
    error = cl.Error();
    return false;
  }
  if (o.out.empty()) {
    error = "--out needs a folder";
    return false;
  }
  if (!ReadSessionOptions(cl, o.session, error)) return false;
  // The tour keeps its own data directory beside its output: never the user's.
  if (o.session.dataDir.empty()) o.session.dataDir = o.out + "/data";
  return true;
}

}  // namespace kelvaron::app
