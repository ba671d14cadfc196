/*
 * Declares options on a CLI11 command and ties them to the members of a RunOptions, which are
 * filled in when the command line is parsed, not here. AddRunOptions adds what a single run needs
 * and calls AddSessionOptions for the rest. Whatever the struct holds beforehand stays in force
 * for options that are not given, so a caller with other defaults must set them before the call.
 */
#include "run_options.hpp"

#include "command_options.hpp"

namespace kelvaron::app {

void AddSessionOptions(CLI::App& command, RunOptions& o) {
  CLI::Option* world = AddWorld(command, o.world);
  command
      .add_option("--dataset", o.dataset,
                  "play a dataset file (looping) in place of the simulated world; the screen is "
                  "held as it was recorded unless --screen or --orientation say otherwise")
      ->type_name("FILE")
      ->check(NotEmpty("a file"))
      // Checked here rather than with CLI11's excludes(), which would crowd both options' help.
      ->check(CLI::Validator(
          [world](std::string&) {
            // An empty string passes and any other text is the error. CLI11 runs checks once all
            // arguments are collected, so the order of the two options does not matter. The count
            // is asked because o.world holds "room" even when --world is absent.
            return world->count() > 0 ? std::string("cannot go with --world") : std::string();
          },
          ""));
  command
      .add_option("--sensor", o.sensor,
                  "sensor profile by name or file (default: the world's, else phone; see "
                  "kelvaron sensors)")
      ->type_name("NAME|FILE");
  AddPixelSize(command, "screen", o.screenWidth, o.screenHeight,
               "the phone's screen, the size the app renders at (a window shows it scaled to fit "
               "the display)",
               &o.screenGiven);
  // No flag is passed here: a size of 0 already means not given, while the screen starts at a real
  // 540x1170 and needs screenGiven to tell.
  AddPixelSize(command, "camera", o.cameraWidth, o.cameraHeight,
               "the simulated camera image's size (default 640x480; smaller is faster)");
  command
      .add_option_function<std::string>(
          "--orientation",
          [&o](const std::string& name) {
            // The result can be ignored, as the check below runs first and stops names that do not
            // parse.
            ParseScreenOrientation(name, o.orientation);
            o.screenGiven = true;
          },
          "how the phone is held: portrait, landscape-left, landscape-right or "
          "portrait-upside-down (default portrait)")
      ->type_name("O")
      ->check(CLI::Validator(
          [](std::string& name) {
            // The check needs only the verdict, so it parses into a throwaway and leaves the
            // options untouched.
            ScreenOrientation unused;
            return ParseScreenOrientation(name, unused)
                       ? std::string()
                       : "is one of portrait, landscape-left, landscape-right, "
                         "portrait-upside-down, not \"" + name + "\"";
          },
          ""));
  // Shorter frames than a tenth of a millisecond would make the frame clock stand still.
  CLI::Option* fixedDt =
      command
          .add_option("--fixed-dt", o.fixedDt,
                      "fixed frame time in seconds, for deterministic runs")
          ->type_name("S")
          ->check(NumberIn(1e-4, 1, false, "a time"));
  // The help shows a default only when the caller set a frame time beforehand; the struct's own 0
  // stands for no fixed time.
  if (o.fixedDt > 0) fixedDt->capture_default_str();
  AddSeed(command, o.seed);
  command
      .add_option("--data-dir", o.dataDir,
                  "the app's data folder, where the recorder keeps Kelvaron.mp4 (default: "
                  "$XDG_DATA_HOME/kelvaron or ~/.local/share/kelvaron)")
      ->type_name("DIR")
      ->check(NotEmpty("a folder"));
  command.add_flag("--headless", o.headless, "render off-screen even when a display is there");
  // This member and the next start out true and the flags clear them, hence callbacks: a plain
  // flag would store true.
  command.add_flag_callback(
      "--no-depth", [&o] { o.depthSupported = false; },
      "the simulated phone cannot compute depth (the app says so)");
  command.add_flag_callback(
      "--serial-sensors", [&o] { o.pipelinedSensors = false; },
      "simulate each frame's sensors when it is drawn, not while the previous one draws (same "
      "images, slower)");
  AddSensorImages(command, o.sensorImages);
}

void AddRunOptions(CLI::App& command, RunOptions& o) {
  command
      .add_option("--scene", o.scene, "scene file or name")
      ->type_name("FILE|NAME")
      ->capture_default_str();
  // The default is told in words because the member holds -1 when the option is absent, which Run
  // turns into 100 frames without a window and 0 with one.
  command
      .add_option("--frames", o.frames,
                  "frames to run (default: 100 headless, until the window closes in a window; 0 "
                  "runs until the window closes or the app quits)")
      ->type_name("N")
      ->transform(WholeNumber(0));
  AddSessionOptions(command, o);
  command.add_option("--script", o.script, "input script to play")->type_name("FILE");
  command
      .add_option("--out", o.out,
                  "write rendered frames, run.mp4 and the script's captures to this folder")
      ->type_name("DIR");
  command
      .add_option("--dump-depth", o.dumpDepth,
                  "write each frame's depth and raw depth as 16-bit PNGs in millimetres (0 = none) "
                  "and confidence as 8-bit PNGs, the values as the sensors deliver them")
      ->type_name("DIR");
  command
      .add_option("--dump-depth-preview", o.dumpDepthPreview,
                  "write each frame's depth and raw depth as colour pictures (0..8 m) and "
                  "confidence as grey, to look at")
      ->type_name("DIR");
}

}  // namespace kelvaron::app
