// kelvaron dataset record|import-tum|info: making and inspecting dataset files.
#include <cstdio>
#include <filesystem>

#include "app_session.hpp"
#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/tum_import.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "core/log.hpp"
#include "interrupt.hpp"
#include "progress.hpp"
#include "run_options.hpp"

namespace kelvaron::app {
namespace {

int Usage(const char* what, const std::string& error, const char* usage) {
  std::fprintf(stderr, "kelvaron dataset %s: %s\n\n%s", what, error.c_str(), usage);
  return 2;
}

int Record(const std::vector<std::string>& args, const char* usage) {
  CommandLine cl(args, {"world", "frames", "out", "camera", "fixed-dt", "seed", "sensor"}, {});
  if (!cl.ExpectNoPositional()) return Usage("record", cl.Error(), usage);
  const std::string world = cl.Get("world", "room");
  const std::string out = cl.Get("out");
  const long long frames = cl.GetInt("frames").value_or(300);
  const double dt = cl.GetNumber("fixed-dt").value_or(1.0 / 30.0);
  const long long seed = cl.GetInt("seed").value_or(1);
  if (!cl.Ok()) return Usage("record", cl.Error(), usage);
  if (out.empty()) return Usage("record", "--out needs a file", usage);
  if (frames < 1 || frames > 1000000) return Usage("record", "--frames needs 1 to 1000000 frames", usage);
  if (!(dt > 0 && dt <= 1)) return Usage("record", "--fixed-dt needs a time between 0 and 1 second", usage);
  vimbra::VimbraRuntimeOptions options;
  options.sensors.seed = static_cast<std::uint32_t>(seed);
  // The sensors a run of the app would have on that world.
  options.sensorProfile = cl.Get("sensor");
  options.defaultSensorProfile = "phone";
  if (cl.Has("camera")) {
    int w = 0, h = 0;
    if (!ParseSize(cl.Get("camera"), w, h)) return Usage("record", "--camera needs WIDTHxHEIGHT", usage);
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
  CatchInterrupts();  // as in a run: the file is finished with the frames made so far
  for (long long i = 0; i < frames && !InterruptSignal(); ++i) {
    rt.Update(step);
    if (rt.RecordingStatus() == ArRecordingStatus::IoError) break;
    progress.Update(i + 1);
  }
  if (InterruptSignal()) Log::Warning(std::string("Interrupted by ") + InterruptName() + "; finishing the recording");
  if (rt.StopRecording() != AR_SUCCESS) return 1;
  return InterruptSignal() ? 128 + InterruptSignal() : 0;
}

int ImportTum(const std::vector<std::string>& args, const char* usage) {
  CommandLine cl(args, {"out", "depth"}, {});
  if (!cl.Ok()) return Usage("import-tum", cl.Error(), usage);
  if (cl.Positional().size() != 1) return Usage("import-tum", "give one TUM sequence folder", usage);
  const std::string out = cl.Get("out");
  if (out.empty()) return Usage("import-tum", "--out needs a file", usage);
  Vec2i depthSize(160, 120);
  if (cl.Has("depth") && !ParseSize(cl.Get("depth"), depthSize.x, depthSize.y))
    return Usage("import-tum", "--depth needs WIDTHxHEIGHT, such as 160x120", usage);
  std::unique_ptr<Progress> progress;
  auto imported = vimbra::ImportTum(cl.Positional()[0], out, depthSize,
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

int Info(const std::vector<std::string>& args, const char* usage) {
  CommandLine cl(args, {}, {});
  if (!cl.Ok()) return Usage("info", cl.Error(), usage);
  if (cl.Positional().size() != 1) return Usage("info", "give one dataset file", usage);
  const std::string path = cl.Positional()[0];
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

}  // namespace

int DatasetCommand(const std::vector<std::string>& args, const char* usage) {
  if (args.empty()) return Usage("", "give record, import-tum or info", usage);
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "record") return Record(rest, usage);
  if (args[0] == "import-tum") return ImportTum(rest, usage);
  if (args[0] == "info") return Info(rest, usage);
  return Usage(args[0].c_str(), "unknown; give record, import-tum or info", usage);
}

}  // namespace kelvaron::app
