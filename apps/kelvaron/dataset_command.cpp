// kelvaron dataset record|import-tum|info|export: making, inspecting and exporting dataset files.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app_session.hpp"
#include "backends/gl/gl_sensor_rasterizer.hpp"
#include "backends/vimbra/dataset_export.hpp"
#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/tum_import.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "command_line.hpp"
#include "command_options.hpp"
#include "commands.hpp"
#include "core/log.hpp"
#include "interrupt.hpp"
#include "progress.hpp"
#include "run_options.hpp"

namespace kelvaron::app {
namespace {

// Turns the command line into calls on the dataset library. Each Add function makes an options
// struct in a shared_ptr, binds the command's options to its fields and gives the command an
// action that captures the same pointer, so the fields outlive the setup and are filled by parsing
// before the action reads them. The actions return the process's exit code: 0 when done, 1 after a
// failure, and 128 plus the signal number for a recording that was interrupted but still closed
// properly. Failures come back from the library as results and are logged here, unless the library
// has already said why.
struct RecordOptions {
  std::string world = "room";
  std::string out;
  long long frames = 300;
  double dt = 1.0 / 30.0;
  std::uint64_t seed = 1;
  std::string sensor;
  int cameraWidth = 0;
  int cameraHeight = 0;
  bool surfaces = false;
  std::string sensorImages = "auto";
};

// Opens the world with sensors set up from the options, then steps the runtime frame by frame
// while it records. Everything that can fail before the first frame returns 1 at once; after
// StartRecording succeeds, the way out leads through StopRecording, whether the loop ran to its
// end, was interrupted or met a write error.
int Record(const RecordOptions& o) {
  const std::string& world = o.world;
  const std::string& out = o.out;
  const long long frames = o.frames;
  const double dt = o.dt;
  vimbra::VimbraRuntimeOptions options;
  options.sensors.seed = static_cast<std::uint32_t>(o.seed);
  // The sensors a run of the app would have on that world.
  options.sensorProfile = o.sensor;
  // Comes into play when neither --sensor nor the world names a profile.
  options.defaultSensorProfile = "phone";
  options.recordSurfaces = o.surfaces;
  ParseSensorRendering(o.sensorImages, options.sensors.rendering);
  options.sensors.rasterizer = GlSensorRasterizers();
  // A width of 0 means no camera size was given, and the default size and intrinsics stay as they
  // are.
  if (o.cameraWidth > 0) {
    const int w = o.cameraWidth, h = o.cameraHeight;
    // Focal length and principal point are in pixels, so they must grow or shrink with the image
    // to keep the same field of view. From the default 640x480, a size of 320x240 gives a scale of
    // 0.5 on both axes and halves all four values. The ratio needs the old cameraSize, so it is
    // taken before the new size is stored below.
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
  // Raster rendering that was asked for by name is a demand: without it the command fails instead
  // of recording with another renderer. Other settings go on with whatever the simulator uses.
  if (options.sensors.rendering == SensorRendering::Raster && !rt.Simulator().Rasterized())
    return 1;  // the sensors said why
  if (rt.StartRecording({out}) != AR_SUCCESS) return 1;  // the runtime said why
  Progress progress("recording", frames);
  // Frames step as the app's frame clock does (in float seconds), so that `kelvaron run` with the
  // same --fixed-dt meets the recording's frames at the same times.
  const double step = static_cast<double>(static_cast<float>(dt));
  CatchInterrupts();  // as in a run: the file is finished with the frames made so far
  // The signal is looked at between frames, so a frame that has begun is completed before the loop
  // ends.
  for (long long i = 0; i < frames && !InterruptSignal(); ++i) {
    rt.Update(step);
    // After a write error further frames would be lost, so the loop stops without counting this
    // one as progress.
    if (rt.RecordingStatus() == ArRecordingStatus::IoError) break;
    progress.Update(i + 1);
  }
  if (InterruptSignal()) Log::Warning(std::string("Interrupted by ") + InterruptName() + "; finishing the recording");
  // Finishes the file on an interrupt too. A failure here returns 1 even when a signal came, since
  // the file matters more than how the run ended.
  if (rt.StopRecording() != AR_SUCCESS) return 1;
  // The shell's convention for a run ended by a signal: SIGINT, number 2, gives 130.
  return InterruptSignal() ? 128 + InterruptSignal() : 0;
}

// The --camera and depth size options write straight into `import`, so TumImportOptions' own
// defaults hold when they are not given.
struct ImportOptions {
  std::string folder;
  std::string out;
  vimbra::TumImportOptions import;
};

// Takes the options by non-const reference because it stores its callbacks in them. The progress
// callback refers to a local of this function, so `o.import` must not be used for another import
// after the return without setting the callbacks again.
int ImportTum(ImportOptions& o) {
  o.import.report = [](const std::string& message, bool warning) {
    warning ? Log::Warning(message) : Log::Info(message);
  };
  std::unique_ptr<Progress> progress;
  o.import.progress = [&](std::int64_t done, std::int64_t total) {
    // The total is known only when the importer first reports, so the progress display is made
    // then. An import that fails before that shows none.
    if (!progress) progress = std::make_unique<Progress>("importing", total);
    progress->Update(done);
  };
  auto imported = vimbra::ImportTum(o.folder, o.out, o.import);
  if (!imported) {
    Log::Error("Import failed: " + imported.Error());
    return 1;
  }
  Log::Info("Imported " + std::to_string(*imported) + " frames into " + o.out);
  return 0;
}

// The format stays text here; the option's check limits its values and Export turns it into the
// library's type.
struct ExportOptions {
  std::string dataset;
  std::string out;
  std::string format = "tum";
};

int Export(const ExportOptions& o) {
  vimbra::DatasetExportOptions options;
  // Value() is taken without a test, so each name that --format accepts must also be known to
  // ParseExportFormat. Add a new format in both places.
  options.format = vimbra::ParseExportFormat(o.format).Value();  // checked by --format
  std::unique_ptr<Progress> progress;
  options.progress = [&](std::int64_t done, std::int64_t total) {
    if (!progress) progress = std::make_unique<Progress>("exporting", total);
    progress->Update(done);
  };
  auto exported = vimbra::ExportDataset(o.dataset, o.out, options);
  if (!exported) {
    Log::Error("Export failed: " + exported.Error());
    return 1;
  }
  // Notes are warnings about an export that succeeded; they leave the exit code at 0.
  for (const std::string& note : exported->notes) Log::Warning(note);
  Log::Info("Exported " + std::to_string(exported->frames) + " frames and " + std::to_string(exported->depthImages) +
            " depth images into " + o.out);
  return 0;
}

// What `dataset info` reports, gathered once for the text and the JSON form.
struct DatasetFacts {
  std::string path;
  vimbra::DatasetHeader header;
  std::vector<vimbra::DatasetTrackInfo> tracks;
  // `raws` counts new raw depth images, not frames that carry one; `bytes` is the size of the
  // whole file on disk.
  std::int64_t frames = 0, raws = 0, bytes = 0;
  // From the first frame's timestamp to the last one's, so 0 for a file with a single frame or
  // none.
  double seconds = 0;
  // Reported as a fact about the file; on its own it does not make the command fail.
  bool endedEarly = false;
  std::string error;  // a read error after the header
};

// Pixel intrinsics of each image at its own size (whole-numbered pixel centres, rows from the
// top), as a user back-projects it.
CameraIntrinsics CameraImageIntrinsics(const vimbra::SensorConfig& s) {
  return vimbra::TextureSpace({s.focalLength, s.principalPoint, s.cameraSize}, s.depthSize).ImageIntrinsics();
}
// Starts from the same camera intrinsics as the function above, but gives them for an image of
// depthSize.
CameraIntrinsics DepthImageIntrinsics(const vimbra::SensorConfig& s) {
  return vimbra::TextureSpace({s.focalLength, s.principalPoint, s.cameraSize}, s.depthSize).Depth();
}

// Leaves out lines for which the header has no value. A read error is not printed here: Info logs
// it after the facts.
void PrintText(const DatasetFacts& d) {
  const vimbra::DatasetHeader& h = d.header;
  const auto print = [](const char* label, const CameraIntrinsics& c) {
    std::printf("  %-12s %d x %d, fx %.2f fy %.2f, cx %.2f cy %.2f\n", label, c.ImageDimensions.x,
                c.ImageDimensions.y, c.FocalLength.x, c.FocalLength.y, c.PrincipalPoint.x, c.PrincipalPoint.y);
  };
  std::printf("%s\n", d.path.c_str());
  std::printf("  world        %s (%s), seed %u\n", h.world.c_str(), h.source.c_str(), h.seed);
  print("camera image", CameraImageIntrinsics(h.sensors));
  print("depth image", DepthImageIntrinsics(h.sensors));
  // The empty label is padded to the same width as the others, which lines this text up with the
  // values above it.
  std::printf("  %-12s raw depth at %.0f Hz\n", "", h.sensors.rawRate);
  if (!h.intrinsicsSource.empty()) std::printf("  %-12s %s\n", "calibration", h.intrinsicsSource.c_str());
  std::printf("  %-12s %s\n", "poses", h.posesTracked ? "tracked" : "not tracked: the camera is held level at one place");
  // The casts match %lld on platforms where std::int64_t is `long`.
  std::printf("  frames       %lld, %lld with a raw depth image\n", (long long)d.frames, (long long)d.raws);
  std::printf("  duration     %.2f s\n", d.seconds);
  std::printf("  size         %.2f MB", double(d.bytes) / 1e6);
  // Megabytes are millions of bytes: 30 MB over 20 s prints as 90.0 MB per minute. A duration of 0
  // has no rate and would divide by zero.
  if (d.seconds > 0) std::printf(", %.1f MB per minute", double(d.bytes) / 1e6 / d.seconds * 60.0);
  std::printf("\n  tracks\n");
  for (const vimbra::DatasetTrackInfo& t : d.tracks)
    std::printf("    %-11s %-8s %4d x %-4d %6lld samples %10.2f MB\n", t.name.c_str(), t.codec.c_str(),
                t.width, t.height, (long long)t.samples, double(t.bytes) / 1e6);
  if (!h.attribution.empty()) std::printf("  credit       %s\n", h.attribution.c_str());
  if (d.endedEarly) std::printf("  the file ends early: cut off or not finished\n");
}

// Floats as the decimals they were set from, not their binary expansion (517.3, not 517.29998).
double Decimal(float v, double scale = 1e4) { return std::round(double(v) * scale) / scale; }

// Rounds to four decimals through Decimal, because JSON output would otherwise show a float's full
// double value.
nlohmann::json IntrinsicsJson(const CameraIntrinsics& c) {
  return {{"width", c.ImageDimensions.x},    {"height", c.ImageDimensions.y},
          {"fx", Decimal(c.FocalLength.x)},    {"fy", Decimal(c.FocalLength.y)},
          {"cx", Decimal(c.PrincipalPoint.x)}, {"cy", Decimal(c.PrincipalPoint.y)}};
}

// Most keys are there for every file, with empty or zero values where nothing was found.
// "calibration", "attribution" and "error" appear only when there is something to tell, so a
// reader of the output has to test for them.
void PrintJson(const DatasetFacts& d) {
  const vimbra::DatasetHeader& h = d.header;
  nlohmann::json tracks = nlohmann::json::array();
  for (const vimbra::DatasetTrackInfo& t : d.tracks)
    tracks.push_back({{"name", t.name}, {"codec", t.codec}, {"width", t.width}, {"height", t.height},
                      {"samples", t.samples}, {"bytes", t.bytes}});
  nlohmann::json j = {{"path", d.path},
                      {"world", h.world},
                      {"source", h.source},
                      {"seed", h.seed},
                      {"cameraImage", IntrinsicsJson(CameraImageIntrinsics(h.sensors))},
                      {"depthImage", IntrinsicsJson(DepthImageIntrinsics(h.sensors))},
                      {"rawRate", Decimal(h.sensors.rawRate)},
                      {"posesTracked", h.posesTracked},
                      {"frames", d.frames},
                      {"rawFrames", d.raws},
                      {"durationSeconds", d.seconds},
                      {"bytes", d.bytes},
                      {"tracks", tracks},
                      {"endedEarly", d.endedEarly}};
  // Either part is enough for the object, so "source" can be an empty string or "distortion" an
  // empty array.
  if (!h.intrinsicsSource.empty() || !h.distortion.empty()) {
    nlohmann::json distortion = nlohmann::json::array();
    // Distortion coefficients can be small, so they keep seven decimals: at the usual four,
    // 0.0001234 would come out as 0.0001.
    for (float k : h.distortion) distortion.push_back(Decimal(k, 1e7));
    j["calibration"] = {{"source", h.intrinsicsSource}, {"distortion", distortion}};
  }
  if (!h.attribution.empty()) j["attribution"] = h.attribution;
  if (!d.error.empty()) j["error"] = d.error;
  std::printf("%s\n", j.dump(2).c_str());
}

// Reads the file from start to end to gather the facts, then prints them in one of the two forms.
// A file that cannot be opened prints no facts; one that fails part-way still gets the facts read
// so far, followed by the error and exit code 1.
int Info(const std::string& path, bool json) {
  vimbra::DatasetReader::Options options;
  // Only timestamps and flags are needed from the frames, which spares decoding each image.
  options.decodeImages = false;
  auto reader = vimbra::DatasetReader::Open(path, options);
  if (!reader) {
    Log::Error(reader.Error());
    return 1;
  }
  vimbra::DatasetReader& r = **reader;
  DatasetFacts d;
  d.path = path;
  vimbra::DatasetFrame f;
  std::int64_t first = 0, last = 0;
  vimbra::DatasetReader::Next next;
  // `next` is declared outside the loop because its last value tells afterwards whether reading
  // stopped at an error or at the end.
  while ((next = r.Read(f)) == vimbra::DatasetReader::Next::Frame) {
    // The count before the increment is 0 for the first frame alone, which sets the start of the
    // duration.
    if (d.frames++ == 0) first = f.timestampNs;
    last = f.timestampNs;
    // Adds 0 or 1. A raw image that is still held on later frames is counted once, on the frame
    // where it was new.
    d.raws += f.hasRaw && f.rawIsNew;
  }
  d.header = r.Header();
  for (const vimbra::DatasetTrackInfo& t : r.Tracks())
    if (!t.name.empty()) d.tracks.push_back(t);  // an optional track the file does not have
  // With an error code file_size does not throw, so a failure to get the size cannot keep the
  // other facts from being printed.
  std::error_code ec;
  d.bytes = std::int64_t(std::filesystem::file_size(path, ec));
  // Spans the gaps between frames: 300 frames at 1/30 s have 299 gaps and give 9.97 s, not 10.
  d.seconds = double(last - first) / 1e9;
  d.endedEarly = r.EndedEarly();
  if (next == vimbra::DatasetReader::Next::Error) d.error = r.Error();
  json ? PrintJson(d) : PrintText(d);
  if (!d.error.empty()) {
    Log::Error(d.error);
    return 1;
  }
  return 0;
}

// The defaults in RecordOptions are also what the help shows for options marked with
// capture_default_str, so a default is changed in the struct.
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
  // Record tests the width alone to see whether a size was given, so width and height have to be
  // set together or both stay 0.
  AddPixelSize(command, "camera", o->cameraWidth, o->cameraHeight,
               "the simulated camera image's size (default 640x480)");
  AddSeed(command, o->seed);
  command
      .add_option("--sensor", o->sensor,
                  "sensor profile by name or file (default: the world's, else phone)")
      ->type_name("NAME|FILE");
  AddSensorImages(command, o->sensorImages);
  command.add_flag("--surfaces", o->surfaces,
                   "also record which world surface each depth pixel sees (a \"surface\" track: "
                   "16-bit, the surface's index in the world plus one, 0 for none)");
}

// Parsing only stores the texts and sizes; whether the folder and camera can be used is found out
// by the import itself.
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
  AddPixelSize(command, "depth", o->import.depthSize.x, o->import.depthSize.y,
               "the size the depth images are resampled to");
  command
      .add_option("--camera", o->import.camera,
                  "the camera's intrinsics: fr1, fr2, fr3 (TUM's calibrated Kinects) or a file with "
                  "fx fy cx cy [distortion] (JSON or text). Without it: the folder's camera.json, "
                  "else the folder's own name (freiburg1..3, fr1..3), else TUM's 525-pixel defaults; "
                  "the import says which it used and why")
      ->type_name("fr1|fr2|fr3|FILE")
      ->check(NotEmpty("a camera"));
}

// The --format check is part of how Export works, not just a help to the user: Export relies on it
// when it unwraps the parsed format.
void AddExport(CommandLine& commandLine, CLI::App& dataset) {
  auto o = std::make_shared<ExportOptions>();
  CLI::App& command = commandLine.AddCommand(
      dataset, "export", "write a dataset as a TUM RGB-D folder or in Open3D's RGB-D layout",
      [o] { return Export(*o); });
  command.add_option("FILE", o->dataset, "the dataset file")->type_name("")->required();
  command.add_option("--out", o->out, "the folder to write (new or empty)")
      ->type_name("DIR")
      ->required()
      ->check(NotEmpty("a folder"));
  command
      .add_option("--format", o->format,
                  "tum: rgb/, depth/ (5000 per metre), rgb.txt, depth.txt, associations.txt, "
                  "groundtruth.txt, camera.json; open3d: color/, depth/ (millimetres) at the depth "
                  "image's size, camera_intrinsic.json, trajectory.log")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"tum", "open3d"}))
      ->capture_default_str();
}

void AddInfo(CommandLine& commandLine, CLI::App& dataset) {
  // Local to this function because Info takes the two values separately. The action's captured
  // pointer keeps the object alive after AddInfo returns.
  struct InfoOptions {
    std::string path;
    bool json = false;
  };
  auto o = std::make_shared<InfoOptions>();
  CLI::App& command = commandLine.AddCommand(
      dataset, "info", "print a dataset's tracks, frame count, duration, sizes and each image's intrinsics",
      [o] { return Info(o->path, o->json); });
  command.add_option("FILE", o->path, "the dataset file")->type_name("")->required();
  command.add_flag("--json", o->json, "print the facts as one JSON object");
}

}  // namespace

// The group comes first, since the subcommands are attached to it.
void AddDatasetCommand(CommandLine& commandLine) {
  CLI::App& dataset = commandLine.AddGroup(commandLine.Program(), "dataset",
                                           "record, import, inspect and export datasets (recorded sessions)");
  AddRecord(commandLine, dataset);
  AddImportTum(commandLine, dataset);
  AddInfo(commandLine, dataset);
  AddExport(commandLine, dataset);
}

}  // namespace kelvaron::app
