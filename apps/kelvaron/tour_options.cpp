/*
 * Binds the tour's command line flags to a TourOptions and settles the defaults that depend on
 * more than one flag. Parsing writes the flags straight into the struct; the callback then runs on
 * the parsed values. The struct and the command are held by reference, so both must outlive the
 * parse.
 */
#include "tour_options.hpp"

#include <algorithm>

#include "command_options.hpp"

namespace kelvaron::app {
void AddTourOptions(CLI::App& command, TourOptions& o) {
  // A steady frame clock: the video plays at the pace the demos ran at, and runs repeat.
  o.session.fixedDt = 1.0 / 30.0;
  // The default shown in the help is read from the struct at this call, so it must already hold
  // its default values.
  command
      .add_option("--out", o.out,
                  "where tour.mp4, contact-sheet.png, report.json and report.txt go; each demo's "
                  "last frame is kept as DEMO.png")
      ->type_name("DIR")
      ->check(NotEmpty("a folder"))
      ->capture_default_str();
  command
      .add_option("--frames-per-demo", o.framesPerDemo,
                  "frames to stay in each demo once loaded")
      ->type_name("N")
      ->transform(WholeNumber(1, 100000))
      ->capture_default_str();
  command.add_flag("--quick", o.quick,
                   "a quick check: each demo's tour actions one frame apart, a short stay (" +
                       std::to_string(kQuickFramesPerDemo) +
                       " frames unless --frames-per-demo says), and a carousel that switches as "
                       "soon as it rests");
  command
      .add_option("--demos", o.demos,
                  "visit only these demos, named as on the carousel or by scene file")
      ->option_text("NAME,NAME...")
      ->delimiter(',');
  command
      .add_option("--load-timeout", o.loadTimeoutS,
                  "seconds a demo may take to load once the carousel rests on it")
      ->type_name("S")
      ->check(NumberIn(0, 1e9, true, "a number of seconds"))
      ->capture_default_str();
  AddSessionOptions(command, o.session);
  command.footer(
      "The demos are the scenes in assets/scenes/demos/. The app's data folder is OUT/data unless\n"
      "--data-dir says otherwise. The exit code is 1 when a demo failed to load or an error was\n"
      "logged.");
  // Drops empty names, then refuses a --demos that leaves none: an empty list means every demo, so
  // it would otherwise start a full tour. The data folder waits until here because it depends on
  // the final --out.
  command.callback([&o, &command] {
    std::erase(o.demos, std::string());
    if (o.demos.empty() && command.count("--demos") > 0)
      throw CLI::ValidationError("--demos", "needs demo names separated by commas");
    // The tour keeps its own data directory beside its output: never the user's.
    if (o.session.dataDir.empty()) o.session.dataDir = o.out + "/data";
    // An explicit stay wins: --quick alone gives 10 frames, --quick with --frames-per-demo 40
    // gives 40.
    if (o.quick && command.count("--frames-per-demo") == 0) o.framesPerDemo = kQuickFramesPerDemo;
  });
}

}  // namespace kelvaron::app
