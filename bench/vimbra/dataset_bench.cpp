// Datasets at the runtime's default sizes (640 x 480 camera, 160 x 120 depth, raw depth at
// 15 Hz, 30 frames per second):
// - recording's cost on the main thread per frame (handing the frame's images to the writer at
//   the app's pace, the worker encoding beside it), against the worker's encoding cost per frame;
// - a played frame (read, decoded and handed out) against a simulated one;
// - the dataset's size per minute.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "backends/vimbra/dataset_writer.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path BenchDir() {
  const fs::path dir = fs::temp_directory_path() / ("kelvaron-dataset-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

std::unique_ptr<VimbraRuntime> Room() {
  auto runtime = VimbraRuntime::Create("room", VimbraRuntime::Options{});
  if (!runtime) std::abort();
  return std::move(runtime).Value();
}

// Simulated frames, made once: a second of the room's camera path.
const std::vector<DatasetFrame>& Frames() {
  static const std::vector<DatasetFrame> frames = [] {
    std::vector<DatasetFrame> out;
    auto runtime = Room();
    const fs::path file = BenchDir() / "frames.mp4";
    // Recording a second into a file collects the frames exactly as the runtime hands them over.
    for (int i = 0; i < 30; ++i) {
      runtime->Update(1.0 / 30.0);
      const VimbraFrame& f = runtime->CurrentFrame();
      DatasetFrame d;
      d.index = f.Index();
      d.timestampNs = f.TimestampNs();
      d.cameraPose = f.CameraPose();
      d.sensorPose = f.SensorPose();
      d.textureIntrinsics = f.TextureIntrinsics();
      d.camera = f.Camera();
      d.depth = f.Depth();
      const RawCapture* raw = f.RawCaptureInfo();
      d.hasRaw = raw != nullptr;
      d.rawIsNew = raw && raw->TimestampNs() == f.TimestampNs();
      d.rawIndex = raw ? raw->Index() : 0;
      d.rawTimestampNs = raw ? raw->TimestampNs() : 0;
      if (d.rawIsNew) d.raw = f.Raw();
      out.push_back(std::move(d));
    }
    return out;
  }();
  return frames;
}

DatasetHeader Header() {
  DatasetHeader h;
  h.world = "room";
  h.source = "simulated";
  return h;
}

DatasetFrame Nth(std::int64_t n) {
  DatasetFrame f = Frames()[std::size_t(n % 30)];
  f.timestampNs = VimbraRuntime::kClockOriginNs + n * 33'333'333;
  f.index = std::uint64_t(n);
  return f;
}

// The main thread's share: Append at 30 frames per second, timed alone.
void BM_RecordingMainThreadPerFrame(benchmark::State& state) {
  Frames();
  auto writer = DatasetWriter::Open((BenchDir() / "paced.mp4").string(), Header());
  if (!writer) std::abort();
  std::int64_t n = 0;
  for (auto _ : state) {
    DatasetFrame f = Nth(n++);
    const auto start = Clock::now();
    if (!(*writer)->Append(std::move(f))) std::abort();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  if (!(*writer)->Finish()) std::abort();
  const double bytes = double(fs::file_size(BenchDir() / "paced.mp4"));
  state.counters["MB_per_minute"] = bytes / 1e6 / (double(n) / 30.0) * 60.0;
}
BENCHMARK(BM_RecordingMainThreadPerFrame)->UseManualTime()->Iterations(150)->Unit(benchmark::kMillisecond);

// The worker's share: frames encoded and written as fast as it can.
void BM_RecordingEncodePerFrame(benchmark::State& state) {
  Frames();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto writer = DatasetWriter::Open((BenchDir() / "fast.mp4").string(), Header());
    if (!writer) std::abort();
    for (int i = 0; i < 60; ++i)
      if (!(*writer)->Append(Nth(n++))) std::abort();
    if (!(*writer)->Finish()) std::abort();
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  state.counters["ms_per_frame"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordingEncodePerFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// A frame of the runtime with everything a frame delivers, live or played back.
void Frame(benchmark::State& state, VimbraRuntime& runtime) {
  for (auto _ : state) {
    runtime.Update(1.0 / 30.0);
    const VimbraFrame& frame = runtime.CurrentFrame();
    benchmark::DoNotOptimize(frame.Camera());
    benchmark::DoNotOptimize(frame.Depth());
    benchmark::DoNotOptimize(frame.Raw());
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SimulatedFrame(benchmark::State& state) {
  auto runtime = Room();
  Frame(state, *runtime);
}
BENCHMARK(BM_SimulatedFrame)->Unit(benchmark::kMillisecond);

void BM_PlayedFrame(benchmark::State& state) {
  const fs::path file = BenchDir() / "played.mp4";
  {
    auto writer = DatasetWriter::Open(file.string(), Header());
    if (!writer) std::abort();
    for (int i = 0; i < 90; ++i)
      if (!(*writer)->Append(Nth(i))) std::abort();
    if (!(*writer)->Finish()) std::abort();
  }
  VimbraRuntime::Options options;
  options.loopPlayback = true;
  auto runtime = VimbraRuntime::Create("room", options);
  if (!runtime) std::abort();
  (*runtime)->SetEnabled(false);
  if ((*runtime)->SetPlaybackDataset(file.string()) != AR_SUCCESS) std::abort();
  (*runtime)->SetEnabled(true);
  Frame(state, **runtime);
}
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvaron::vimbra
