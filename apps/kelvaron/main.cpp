// kelvaron: the depth-effects lab's command-line program.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.hpp"

namespace {

const char* kUsage =
    "usage: kelvaron <command> [options]\n"
    "\n"
    "commands:\n"
    "  run       run a scene headless (or in a window) for a number of frames\n"
    "  tour      visit every demo through the carousel; write a video, a contact sheet, a report\n"
    "  worlds    list the built-in simulated worlds\n"
    "  dataset   record, import and inspect datasets (recorded sessions)\n"
    "  sensors   list the sensor profiles (how simulated depth misbehaves)\n"
    "  evaluate  print the ground-truth scores of the depth under a sensor profile and world\n"
    "  --help    show this message\n"
    "  --version show the version\n"
    "\n"
    "kelvaron run [--scene FILE|NAME] [--frames N] [--fixed-dt S] [--seed N]\n"
    "             [--world NAME|FILE] [--sensor NAME|FILE] [--screen WxH] [--camera WxH]\n"
    "             [--orientation O] [--dataset FILE] [--data-dir DIR]\n"
    "             [--dump-depth DIR] [--script FILE] [--out DIR] [--headless] [--no-depth]\n"
    "             [--serial-sensors]\n"
    "  --scene        scene file or name (default: the base scene)\n"
    "  --frames       frames to run (default: 100 headless, until the window closes in a window;\n"
    "                 0 runs until the window closes or the app quits)\n"
    "  --fixed-dt     fixed frame time in seconds, for deterministic runs\n"
    "  --seed         seed of the random numbers (default 1)\n"
    "  --world        simulated world by name or file (default: room)\n"
    "  --dataset      play a dataset file (looping) in place of the simulated world; the screen\n"
    "                 is held as it was recorded unless --screen or --orientation say otherwise\n"
    "  --data-dir     the app's data folder, where the recorder keeps Kelvaron.mp4\n"
    "                 (default: $XDG_DATA_HOME/kelvaron or ~/.local/share/kelvaron)\n"
    "  --sensor       sensor profile by name or file (default: the world's, else phone;\n"
    "                 see kelvaron sensors)\n"
    "  --screen       screen size in pixels (default 540x1170)\n"
    "  --camera       the simulated camera image's size (default 640x480; smaller is faster)\n"
    "  --orientation  portrait | landscape-left | landscape-right | portrait-upside-down\n"
    "  --dump-depth   write each frame's depth, raw depth and confidence as PNG images\n"
    "  --script       input script to play\n"
    "  --out          write rendered frames, run.mp4 and the script's captures to this folder\n"
    "  --headless     render off-screen even when a display is there\n"
    "  --no-depth     the simulated phone cannot compute depth (the app says so)\n"
    "  --serial-sensors  simulate each frame's sensors when it is drawn, not while the\n"
    "                 previous one draws (same images, slower)\n"
    "\n"
    "kelvaron tour [--out DIR] [--world NAME|FILE|--dataset FILE] [--sensor NAME|FILE]\n"
    "              [--screen WxH] [--camera WxH]\n"
    "              [--frames-per-demo N] [--quick] [--fixed-dt S] [--load-timeout S] [--headless]\n"
    "              [--demos NAME,NAME...]\n"
    "  --out              where tour.mp4, contact-sheet.png, report.json and report.txt go\n"
    "                     (default out/tour); each demo's last frame is kept as DEMO.png\n"
    "  --frames-per-demo  frames to stay in each demo once loaded (default 90)\n"
    "  --quick            work each demo's tour actions one frame apart (a quick check)\n"
    "  --demos            visit only these demos, named as on the carousel or by scene file\n"
    "  --fixed-dt         frame time in seconds (default 1/30)\n"
    "  --load-timeout     seconds a demo may take to load once the carousel rests on it\n"
    "                     (default 30)\n"
    "  The demos are the scenes in assets/scenes/demos/ (the asset root is $KELVARON_ASSETS when\n"
    "  set). The exit code is 1 when a demo failed to load or an error was logged.\n"
    "  The app's data folder is OUT/data unless --data-dir says otherwise.\n"
    "\n"
    "kelvaron dataset record [--world NAME|FILE] [--frames N] --out FILE [--camera WxH]\n"
    "                        [--fixed-dt S] [--seed N] [--sensor NAME|FILE]\n"
    "  records a simulated run (default 300 frames at 1/30 s) into a dataset file\n"
    "kelvaron dataset import-tum DIR --out FILE [--depth WxH] [--camera fr1|fr2|fr3|FILE]\n"
    "  imports a TUM RGB-D sequence folder (depth resampled to 160x120 unless --depth says);\n"
    "  the camera's intrinsics come from --camera, the folder's camera.json, or the folder's own\n"
    "  name (freiburg1..3, fr1..3), else TUM's 525-pixel defaults; the command says which\n"
    "kelvaron dataset info FILE\n"
    "  prints a dataset's tracks, frame count, duration, sizes and each image's intrinsics\n"
    "kelvaron dataset export FILE --out DIR [--format tum|open3d]\n"
    "  writes a dataset as a TUM RGB-D folder (default) or in Open3D's RGB-D layout\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    std::printf("kelvaron %s\n", KELVARON_VERSION);
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  if (command == "run") return kelvaron::app::RunCommand(args, kUsage);
  if (command == "tour") return kelvaron::app::TourCommand(args, kUsage);
  if (command == "worlds") return kelvaron::app::WorldsCommand(args, kUsage);
  if (command == "dataset") return kelvaron::app::DatasetCommand(args, kUsage);
  if (command == "sensors") return kelvaron::app::SensorsCommand(args, kUsage);
  if (command == "evaluate") return kelvaron::app::EvaluateCommand(args, kUsage);
  std::fprintf(stderr, "kelvaron: unknown command \"%s\"\n\n%s", command.c_str(), kUsage);
  return 2;
}
