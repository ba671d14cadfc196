// Writes a simulated run's frames as raw bytes, made in C++ straight on the runtime the way the
// app sets it up, for the Python tests to compare the module's arrays with:
//   kelvaron_frame_dump WORLD SENSOR SEED WIDTHxHEIGHT ORIENTATION FRAMES DIR
// DIR/NNNN.camera (H x W x 3 RGB), NNNN.depth and NNNN.raw (uint16 little-endian millimetres),
// NNNN.confidence (uint8), NNNN.truth (float32 metres) and DIR/frames.txt (per frame: index,
// timestamp, raw depth timestamp).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/gl/gl_sensor_rasterizer.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"

namespace {

using namespace kelvaron;

template <typename T>
bool Write(const std::filesystem::path& path, const T* data, std::size_t count) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(count * sizeof(T)));
  return bool(out);
}

int Dump(char** argv) {
  int width = 0, height = 0;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  if (std::sscanf(argv[4], "%dx%d", &width, &height) != 2 ||
      !ParseScreenOrientation(argv[5], orientation)) {
    std::fprintf(stderr, "kelvaron_frame_dump: bad camera size or orientation\n");
    return 2;
  }
  vimbra::VimbraRuntimeOptions options;
  const Vec2 scale = Vec2(float(width), float(height)) / Vec2(options.sensors.cameraSize);
  options.sensors.focalLength *= scale;
  options.sensors.principalPoint *= scale;
  options.sensors.cameraSize = {width, height};
  options.sensors.seed = std::uint32_t(std::strtoul(argv[3], nullptr, 10));
  options.sensorProfile = argv[2];
  options.orientation = orientation;
  // The sensors as the Python session has them.
  options.sensors.rasterizer = GlSensorRasterizers();
  const bool landscape = orientation == ScreenOrientation::LandscapeLeft ||
                         orientation == ScreenOrientation::LandscapeRight;
  options.screenSize = landscape ? Vec2i(1170, 540) : Vec2i(540, 1170);
  auto runtime = vimbra::VimbraRuntime::Create(argv[1], options);
  if (!runtime) {
    std::fprintf(stderr, "kelvaron_frame_dump: %s\n", runtime.Error().c_str());
    return 1;
  }
  const std::filesystem::path dir = argv[7];
  std::filesystem::create_directories(dir);
  std::ofstream frames(dir / "frames.txt");
  const int count = std::atoi(argv[6]);
  for (int i = 0; i < count; ++i) {
    if (i > 0) (*runtime)->Update(1.0 / 30.0);
    const vimbra::VimbraFrame& f = (*runtime)->CurrentFrame();
    char stem[16];
    std::snprintf(stem, sizeof stem, "%04d", i);
    const auto camera = f.Camera();
    std::vector<std::uint8_t> rgb;
    for (std::size_t p = 0; p < camera->rgba.rgba.size(); p += 4)
      rgb.insert(rgb.end(), camera->rgba.rgba.begin() + long(p), camera->rgba.rgba.begin() + long(p) + 3);
    const auto depth = f.Depth();
    const auto raw = f.Raw();
    const std::vector<float> truth = f.TrueDepthImage();
    const bool ok =
        Write(dir / (std::string(stem) + ".camera"), rgb.data(), rgb.size()) &&
        Write(dir / (std::string(stem) + ".depth"), depth->millimetres.data(), depth->millimetres.size()) &&
        Write(dir / (std::string(stem) + ".raw"), raw->depth.millimetres.data(), raw->depth.millimetres.size()) &&
        Write(dir / (std::string(stem) + ".confidence"), raw->confidence.values.data(), raw->confidence.values.size()) &&
        Write(dir / (std::string(stem) + ".truth"), truth.data(), truth.size());
    if (!ok) {
      std::fprintf(stderr, "kelvaron_frame_dump: cannot write into %s\n", dir.c_str());
      return 1;
    }
    frames << f.Index() << ' ' << f.TimestampNs() << ' ' << raw->depth.timestampNs << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: kelvaron_frame_dump WORLD SENSOR SEED WxH ORIENTATION FRAMES DIR\n");
    return 2;
  }
  return Dump(argv);
}
