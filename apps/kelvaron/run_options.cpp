/*
 * Turns the command line of a run into a checked RunOptions, stopping at the first problem with a
 * message for the user. ParseRunOptions takes the options it handles alone, then passes the same
 * CommandLine to ReadSessionOptions for the ones shared with tour. Values are stored as they are
 * read, so after a false return the options may be half filled and should not be used.
 */
#include "run_options.hpp"

#include <cstdio>

#include "command_line.hpp"

namespace kelvaron::app {

bool ParseSize(const std::string& text, int& width, int& height) {
  int w = 0, h = 0;
  char tail = 0;
  // The extra %c catches trailing text: 640x480 converts two items and passes, 640x480p converts
  // three and fails, 640 converts only one. Width and height keep their old values on failure.
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 8192 ||
      h > 8192)
    return false;
  width = w;
  height = h;
  return true;
}

bool ReadSessionOptions(CommandLine& cl, RunOptions& o, std::string& error) {
  o.world = cl.Get("world", o.world);
  o.sensor = cl.Get("sensor");
  o.dataset = cl.Get("dataset");
  o.dataDir = cl.Get("data-dir", o.dataDir);
  o.screenGiven = cl.Has("screen") || cl.Has("orientation");
  o.headless = cl.Has("headless");
  o.depthSupported = !cl.Has("no-depth");
  o.pipelinedSensors = !cl.Has("serial-sensors");
  if (auto d = cl.GetNumber("fixed-dt")) o.fixedDt = *d;
  if (auto s = cl.GetInt("seed")) o.seed = static_cast<unsigned long long>(*s);
  if (!cl.Ok()) {
    error = cl.Error();
    return false;
  }
  // Shorter frames than a tenth of a millisecond would make the frame clock stand still.
  if (cl.Has("fixed-dt") && !(o.fixedDt >= 1e-4 && o.fixedDt <= 1)) {
    // The test is a negated range so that NaN, which fails both comparisons, is refused too.
    error = "--fixed-dt needs a time from 0.0001 to 1 second";
    return false;
  }
  if (cl.Has("screen") && !ParseSize(cl.Get("screen"), o.screenWidth, o.screenHeight)) {
    error = "--screen needs WIDTHxHEIGHT in pixels, such as 540x1170";
    return false;
  }
  if (cl.Has("camera") && !ParseSize(cl.Get("camera"), o.cameraWidth, o.cameraHeight)) {
    error = "--camera needs WIDTHxHEIGHT in pixels, such as 640x480";
    return false;
  }
  if (cl.Has("orientation") && !ParseScreenOrientation(cl.Get("orientation"), o.orientation)) {
    error =
        "--orientation is one of portrait, landscape-left, landscape-right, portrait-upside-down";
    return false;
  }
  if (cl.Has("data-dir") && o.dataDir.empty()) {
    error = "--data-dir needs a folder";
    return false;
  }
  // Asks what was given, not what o.world holds, since that has a default even beside --dataset.
  if (cl.Has("world") && cl.Has("dataset")) {
    error = "--world and --dataset exclude each other";
    return false;
  }
  return true;
}

bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& o, std::string& error) {
  CommandLine cl(args,
                 {"scene", "frames", "fixed-dt", "seed", "world", "dataset", "screen", "camera",
                  "orientation", "dump-depth", "script", "out", "data-dir", "sensor"},
                 {"headless", "no-depth", "serial-sensors"});
  if (!cl.ExpectNoPositional()) {
    error = cl.Error();
    return false;
  }
  o.scene = cl.Get("scene", o.scene);
  o.dumpDepth = cl.Get("dump-depth");
  o.script = cl.Get("script");
  o.out = cl.Get("out");
  if (auto f = cl.GetInt("frames")) o.frames = *f;
  if (!cl.Ok()) {
    error = cl.Error();
    return false;
  }
  // -1 is the mark for not given, so a negative count typed by the user must not get through; 0
  // may.
  if (cl.Has("frames") && o.frames < 0) {
    error = "--frames cannot be negative";
    return false;
  }
  return ReadSessionOptions(cl, o, error);
}

}  // namespace kelvaron::app
