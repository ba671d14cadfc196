// kelvaron dataset record|import-tum|info: making and inspecting dataset files.
#include <cstdio>
#include <filesystem>

#include "app_session.hpp"
#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/tum_import.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "command_line.hpp"
#include "command_options.hpp"
#include "commands.hpp"
#include "core/log.hpp"
#include "progress.hpp"
#include "run_options.hpp"

namespace kelvaron::app {
namespace {

struct RecordOptions {
  std::string world = "room";
  std::string out;
  long long frames = 300;
  double dt = 1.0 / 30.0;
  std::uint64_t seed = 1;
  std::string sensor;
  int cameraWidth = 0;
  int cameraHeight = 0;
};

int Record(const RecordOptions& o) {
  const std::string& world = o.world;
  const std::string& out = o.out;
  const long long frames = o.frames;
  const double dt = o.dt;
  vimbra::VimbraRuntimeOptions options;
  options.sensors.seed = static_cast<std::uint32_t>(o.seed);
  // The sensors a run of the app would have on that world.
  options.sensorProfile = o.sensor;
  options.defaultSensorProfile = "phone";
  if (o.cameraWidth > 0) {
    const int w = o.cameraWidth, h = o.cameraHeight;
    const Vec2 scale(float(w) / float(options.sensors.cameraSize.x), float(h) / float(options.sensors.cameraSize.y));
    options.sensors.focalLength *= scale;
    options.sensors.principalPoint *= scale;
    options.sensors.cameraSize = {w, h};
  }
  auto runtime = vimbra::VimbraRuntime::Create(world, options);
  if (!runtime) {
    Log::Error("cannot open world \"" + world + "\": " + runtime.Error());
    return 1;
  }
  vimbra::VimbraRuntime& rt = **runtime;
  if (rt.StartRecording({out}) != AR_SUCCESS) return 1;  // the runtime said why
  Progress progress("recording", frames);
  // Frames step as the app's frame clock does (in float seconds), so that `kelvaron run` with the
  // same --fixed-dt meets the recording's frames at the same times.
  const double step = static_cast<double>(static_cast<float>(dt));
  for (long long i = 0; i < frames; ++i) {
    rt.Update(step);
    if (rt.RecordingStatus() == ArRecordingStatus::IoError) break;
    progress.Update(i + 1);
  }
  return rt.StopRecording() == AR_SUCCESS ? 0 : 1;
}

struct ImportOptions {
  std::string folder;
  std::string out;
  Vec2i depthSize{160, 120};
};

int ImportTum(const ImportOptions& o) {
  const std::string& out = o.out;
  std::unique_ptr<Progress> progress;
  auto imported = vimbra::ImportTum(o.folder, out, o.depthSize,
                                    [&](std::int64_t done, std::int64_t total) {
                                      if (!progress) progress = std::make_unique<Progress>("importing", total);
                                      progress->Update(done);
                                    });
  if (!imported) {
    Log::Error("Import failed: " + imported.Error());
    return 1;
  }
  Log::Info("Imported " + std::to_string(*imported) + " frames into " + out);
  return 0;
}

int Info(const std::string& path) {
  vimbra::DatasetReader::Options options;
  options.decodeImages = false;
  auto reader = vimbra::DatasetReader::Open(path, options);
  if (!reader) {
    Log::Error(reader.Error());
    return 1;
  }
  vimbra::DatasetReader& r = **reader;
  vimbra::DatasetFrame f;
  std::int64_t first = 0, last = 0, frames = 0, raws = 0;
  vimbra::DatasetReader::Next next;
  while ((next = r.Read(f)) == vimbra::DatasetReader::Next::Frame) {
    if (frames++ == 0) first = f.timestampNs;
    last = f.timestampNs;
    raws += f.hasRaw && f.rawIsNew;
  }
  const vimbra::DatasetHeader& h = r.Header();
  const vimbra::SensorConfig& s = h.sensors;
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  const double seconds = double(last - first) / 1e9;
  std::printf("%s\n", path.c_str());
  std::printf("  world      %s (%s), seed %u\n", h.world.c_str(), h.source.c_str(), h.seed);
  std::printf("  camera     %d x %d, focal %.1f x %.1f, centre %.1f, %.1f\n", s.cameraSize.x,
              s.cameraSize.y, s.focalLength.x, s.focalLength.y, s.principalPoint.x, s.principalPoint.y);
  std::printf("  depth      %d x %d, raw depth at %.0f Hz\n", s.depthSize.x, s.depthSize.y, s.rawRate);
  std::printf("  frames     %lld, %lld with a raw depth image\n", (long long)frames, (long long)raws);
  std::printf("  duration   %.2f s\n", seconds);
  std::printf("  size       %.2f MB", double(bytes) / 1e6);
  if (seconds > 0) std::printf(", %.1f MB per minute", double(bytes) / 1e6 / seconds * 60.0);
  std::printf("\n  tracks\n");
  for (const vimbra::DatasetTrackInfo& t : r.Tracks())
    std::printf("    %-11s %-8s %4d x %-4d %6lld samples %10.2f MB\n", t.name.c_str(), t.codec.c_str(),
                t.width, t.height, (long long)t.samples, double(t.bytes) / 1e6);
  if (!h.attribution.empty()) std::printf("  credit     %s\n", h.attribution.c_str());
  if (next == vimbra::DatasetReader::Next::Error) {
    Log::Error(r.Error());
    return 1;
  }
  if (r.EndedEarly()) std::printf("  the file ends early: cut off or not finished\n");
  return 0;
}

void AddRecord(CommandLine& commandLine, CLI::App& dataset) {
  auto o = std::make_shared<RecordOptions>();
  CLI::App& command = commandLine.AddCommand(
      dataset, "record", "record a simulated run into a dataset file", [o] { return Record(*o); });
  command.add_option("--out", o->out, "the dataset file to write")
      ->type_name("FILE")
      ->required()
      ->check(NotEmpty("a file"));
  AddWorld(command, o->world);
  command.add_option("--frames", o->frames, "frames to record")
      ->type_name("N")
      ->transform(WholeNumber(1, 1000000))
      ->capture_default_str();
  command.add_option("--fixed-dt", o->dt, "time between frames in seconds")
      ->type_name("S")
      ->check(NumberIn(0, 1, true, "a time"))
      ->capture_default_str();
  AddPixelSize(command, "camera", o->cameraWidth, o->cameraHeight,
               "the simulated camera image's size (default 640x480)");
  AddSeed(command, o->seed);
  command
      .add_option("--sensor", o->sensor,
                  "sensor profile by name or file (default: the world's, else phone)")
      ->type_name("NAME|FILE");
}

void AddImportTum(CommandLine& commandLine, CLI::App& dataset) {
  auto o = std::make_shared<ImportOptions>();
  CLI::App& command = commandLine.AddCommand(dataset, "import-tum",
                                             "import a TUM RGB-D sequence folder into a dataset file",
                                             [o] { return ImportTum(*o); });
  command.add_option("FOLDER", o->folder, "the sequence folder (rgb.txt, depth.txt, ...)")
      ->type_name("")
      ->required();
  command.add_option("--out", o->out, "the dataset file to write")
      ->type_name("FILE")
      ->required()
      ->check(NotEmpty("a file"));
  AddPixelSize(command, "depth", o->depthSize.x, o->depthSize.y,
               "the size the depth images are resampled to");
}

void AddInfo(CommandLine& commandLine, CLI::App& dataset) {
  auto path = std::make_shared<std::string>();
  CLI::App& command = commandLine.AddCommand(
      dataset, "info", "print a dataset's tracks, frame count, duration and sizes",
      [path] { return Info(*path); });
  command.add_option("FILE", *path, "the dataset file")->type_name("")->required();
}

}  // namespace

void AddDatasetCommand(CommandLine& commandLine) {
  CLI::App& dataset = commandLine.AddGroup(commandLine.Program(), "dataset",
                                           "record, import and inspect datasets (recorded sessions)");
  AddRecord(commandLine, dataset);
  AddImportTum(commandLine, dataset);
  AddInfo(commandLine, dataset);
}

}  // namespace kelvaron::app
