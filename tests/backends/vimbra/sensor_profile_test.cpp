// Sensor profiles against the world's ground truth: the phone profile's error, edges, losses,
// dropout, confidence, flicker and lag as its file states them; the ideal profile as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "backends/vimbra/sensor_profile_loader.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra/world_loader.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

Pose LookFrom(Vec3 position, Vec3 target) {
  return {position, math::LookRotation(target - position)};
}

SensorProfile Phone() {
  auto p = LoadSensorProfile("phone");
  EXPECT_TRUE(p) << p.Error();
  return p ? *p : SensorProfile{};
}

std::unique_ptr<VimbraRuntime> Make(const std::string& world, const SensorProfile& profile,
                                    std::uint32_t seed = 1) {
  VimbraRuntime::Options options;
  options.orientation = ScreenOrientation::LandscapeLeft;
  options.sensors.profile = profile;
  options.sensors.seed = seed;
  auto runtime = VimbraRuntime::Create(world, options);
  EXPECT_TRUE(runtime) << runtime.Error();
  return std::move(runtime).Value();
}

float Percentile(std::vector<float> v, float q) {
  if (v.empty()) return 0.0f;
  const auto k = std::size_t(q * float(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
  return v[k];
}

// True when the 5 x 5 neighbourhood of pixel i holds a depth step: not a place to judge noise.
bool NearSilhouette(const std::vector<float>& truth, int w, int h, int x, int y, float jump) {
  const float z = truth[std::size_t(x + y * w)];
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(y + dy, 0, h - 1);
      const float n = truth[std::size_t(nx + ny * w)];
      if (n <= 0.0f || std::abs(n - z) > jump * z) return true;
    }
  return false;
}

// Over views of the room from still poses, away from silhouettes: the phone's depth error per
// 1 m bin has the median and 95th percentile of a normal error of the profile's sigma at that
// depth (within a third, plus 3 mm), growing from bin to bin; the ideal profile's error stays within a
// millimetre.
TEST(PhoneProfile, ErrorGrowsWithDistanceAsTheProfileStates) {
  const SensorProfile phone = Phone();
  std::map<int, std::vector<float>> errors, idealErrors;
  for (const SensorProfile& profile : {phone, SensorProfile{}}) {
    auto runtime = Make("room", profile);
    for (const Pose& pose : {LookFrom({0, 1.4f, -0.9f}, {0.2f, 0.8f, 2.5f}),
                             LookFrom({1.5f, 1.5f, -0.5f}, {-1.0f, 0.6f, 4.0f}),
                             LookFrom({-1.5f, 1.2f, 0.0f}, {0.5f, 1.0f, 5.0f})}) {
      runtime->SetCameraPose(pose);
      for (int f = 0; f < 3; ++f) runtime->Update(1.0 / 30.0);  // still: the lag shows nothing
      const VimbraFrame& frame = runtime->CurrentFrame();
      const std::vector<float> truth = frame.TrueDepthImage();
      auto depth = frame.Depth();
      ASSERT_TRUE(depth);
      for (int y = 0; y < depth->height; ++y)
        for (int x = 0; x < depth->width; ++x) {
          const std::size_t i = std::size_t(x + y * depth->width);
          if (depth->millimetres[i] == 0 || truth[i] < 1.0f ||
              NearSilhouette(truth, depth->width, depth->height, x, y, 0.03f))
            continue;
          const float e = std::abs(float(depth->millimetres[i]) / 1000.0f - truth[i]);
          (profile.IsIdeal() ? idealErrors : errors)[int(truth[i])].push_back(e);
        }
    }
  }
  float lastMedian = 0.0f;
  for (int bin = 1; bin <= 4; ++bin) {
    SCOPED_TRACE("from " + std::to_string(bin) + " m");
    ASSERT_GT(errors[bin].size(), 100u);
    const float sigma = phone.ErrorAt(float(bin) + 0.5f);
    const float median = Percentile(errors[bin], 0.5f), p95 = Percentile(errors[bin], 0.95f);
    // 3 mm of slack for what the ideal depth's blur and rounding add on curved surfaces.
    EXPECT_NEAR(median, 0.674f * sigma, 0.34f * 0.674f * sigma + 0.003f);
    EXPECT_NEAR(p95, 1.96f * sigma, 0.34f * 1.96f * sigma + 0.003f);
    EXPECT_GT(median, lastMedian);
    lastMedian = median;
    EXPECT_LT(Percentile(idealErrors[bin], 0.5f), 0.001f);
    EXPECT_LT(Percentile(idealErrors[bin], 0.95f), 0.5f * p95);
  }
}

// Pixels beside a silhouette, on the background's side: the phone's depth takes the
// foreground's depth for the first pixel nearly always, for the second often, for the third
// mostly not; the ideal profile's blur keeps them near the background.
TEST(PhoneProfile, ForegroundBleedsOverTheBackgroundAtSilhouettes) {
  for (const SensorProfile& profile : {Phone(), SensorProfile{}}) {
    SCOPED_TRACE(profile.name);
    auto runtime = Make("room", profile);
    runtime->SetCameraPose(LookFrom({0, 1.4f, -0.9f}, {0.2f, 0.8f, 2.5f}));
    runtime->Update(1.0 / 30.0);
    runtime->Update(1.0 / 30.0);
    const VimbraFrame& frame = runtime->CurrentFrame();
    const std::vector<float> truth = frame.TrueDepthImage();
    auto depth = frame.Depth();
    ASSERT_TRUE(depth);
    const int w = depth->width;
    int counted[4] = {}, bled[4] = {};
    for (int y = 2; y < depth->height - 2; ++y)
      for (int x = 3; x < w - 3; ++x) {
        // A foreground run ends at x - 1 and the background starts at x, for three pixels.
        const float fg = truth[std::size_t(x - 1 + y * w)], bg = truth[std::size_t(x + y * w)];
        if (fg <= 0.0f || bg < fg * 1.25f || truth[std::size_t(x - 2 + y * w)] > fg * 1.02f ||
            std::abs(truth[std::size_t(x + 3 + y * w)] - bg) > 0.05f * bg)
          continue;
        for (int k = 1; k <= 3; ++k) {
          const std::uint16_t mm = depth->millimetres[std::size_t(x + k - 1 + y * w)];
          if (mm == 0) continue;
          ++counted[k];
          const float d = float(mm) / 1000.0f;
          bled[k] += std::abs(d - fg) < std::abs(d - bg) ? 1 : 0;
        }
      }
    ASSERT_GT(counted[1], 20);
    const float first = float(bled[1]) / float(counted[1]), second = float(bled[2]) / float(counted[2]);
    const float third = float(bled[3]) / float(counted[3]);
    if (profile.IsIdeal()) {
      EXPECT_LT(first, 0.2f);
      EXPECT_LT(second, 0.05f);
    } else {
      EXPECT_GT(first, 0.85f);
      EXPECT_GT(second, 0.25f);
      EXPECT_LT(third, 0.5f);
    }
  }
}

// A test bench: a bare grey wall, a textured strip and a dark wall 2.5 m away, a textured wall
// past the phone's range at 7 m above them, and a 3 cm pole in front of the bare wall.
const char* const kBench = R"({
  "materials": {
    "floor": {"color": [0.6, 0.5, 0.4], "color2": [0.3, 0.25, 0.2], "pattern": "checker", "scale": 0.1},
    "bare": {"color": [0.7, 0.7, 0.7]},
    "dark": {"color": [0.1, 0.1, 0.1]},
    "far": {"color": [0.8, 0.8, 0.8], "color2": [0.2, 0.2, 0.2], "pattern": "checker", "scale": 0.3},
    "pole": {"color": [0.8, 0.2, 0.2]}
  },
  "surfaces": [
    {"name": "floor", "type": "plane", "position": [0, 0, 2], "size": [10, 10], "material": "floor"},
    {"name": "bare wall", "type": "box", "position": [-0.9, 0.8, 2.5], "size": [1.4, 1.6, 0.1], "material": "bare"},
    {"name": "dark wall", "type": "box", "position": [1.1, 0.8, 2.5], "size": [1.4, 1.6, 0.1], "material": "dark"},
    {"name": "far wall", "type": "box", "position": [0, 3.0, 7.0], "size": [10, 3, 0.1], "material": "far"},
    {"name": "pole", "type": "cylinder", "position": [-0.5, 0.8, 2.2], "radius": 0.015, "height": 1.6, "material": "pole"},
    {"name": "textured wall", "type": "box", "position": [0.1, 0.8, 2.5], "size": [0.6, 1.6, 0.1], "material": "floor"}
  ],
  "cameraPath": {"keyframes": [{"time": 0, "position": [0, 1.2, 0], "lookAt": [0, 1.4, 3]}]}
})";

struct BenchView {
  std::vector<float> truth;
  std::vector<int> surface;
  std::shared_ptr<const DepthImage16> depth;
  std::shared_ptr<const RawDepthImages> raw;
  int w = 0, h = 0;
};

BenchView ViewBench(const SensorProfile& profile, std::uint32_t seed = 1, int frames = 2) {
  auto world = ParseWorld(kBench, "bench.json");
  EXPECT_TRUE(world) << world.Error();
  VimbraRuntime::Options options;
  options.orientation = ScreenOrientation::LandscapeLeft;
  options.sensors.profile = profile;
  options.sensors.seed = seed;
  VimbraRuntime runtime(*world, options);
  for (int f = 0; f < frames; ++f) runtime.Update(1.0 / 30.0);
  const VimbraFrame& frame = runtime.CurrentFrame();
  BenchView v;
  v.truth = frame.TrueDepthImage();
  v.depth = frame.Depth();
  v.raw = frame.Raw();
  v.w = v.depth->width;
  v.h = v.depth->height;
  for (int y = 0; y < v.h; ++y)
    for (int x = 0; x < v.w; ++x) v.surface.push_back(frame.TrueSurfaceAtDepthPixel(x, y).surface);
  return v;
}

// Dropout where the profile says, with no raw depth and no confidence there; depth and high
// confidence on the textured floor nearby; the pole lost by the phone and kept by the ideal.
TEST(PhoneProfile, DropsBareDarkAndFarRegionsAndThinStructures) {
  const BenchView phone = ViewBench(Phone());
  const BenchView ideal = ViewBench(SensorProfile{});
  const int kBare = 1, kDark = 2, kFar = 3, kPole = 4, kTextured = 5;
  std::map<int, int> pixels, phoneKept, idealKept, rawKept;
  std::map<int, double> confidence;
  for (std::size_t i = 0; i < phone.truth.size(); ++i) {
    const int s = phone.surface[i];
    if (s < 0) continue;
    ++pixels[s];
    phoneKept[s] += phone.depth->millimetres[i] > 0;
    idealKept[s] += ideal.depth->millimetres[i] > 0;
    rawKept[s] += phone.raw->depth.millimetres[i] > 0;
    confidence[s] += phone.raw->confidence.values[i];
    if (phone.raw->depth.millimetres[i] == 0) EXPECT_EQ(phone.raw->confidence.values[i], 0);
  }
  for (int s : {kBare, kDark, kFar}) {
    SCOPED_TRACE(s);
    ASSERT_GT(pixels[s], 100);
    // Most of it: a region's rim within regionPx of texture keeps its depth.
    EXPECT_LT(phoneKept[s], pixels[s] / 2) << "most of a large bare, dark or far region drops";
    EXPECT_LT(rawKept[s], pixels[s] / 3);
    EXPECT_GT(idealKept[s], pixels[s] * 9 / 10);
  }
  ASSERT_GT(pixels[kTextured], 100);
  EXPECT_GT(phoneKept[kTextured], pixels[kTextured] * 9 / 10);
  EXPECT_GT(confidence[kTextured] / pixels[kTextured], 2.0 * confidence[kBare] / pixels[kBare]);

  // The pole: the ideal depth shows it, the phone's shows the wall behind.
  int poleIdeal = 0, polePhone = 0, pole = 0;
  for (std::size_t i = 0; i < phone.truth.size(); ++i) {
    if (phone.surface[i] != kPole) continue;
    ++pole;
    // Shown: nearer than halfway to the wall 0.25 m behind it.
    auto near = [&](std::uint16_t mm) { return mm > 0 && float(mm) / 1000.0f < phone.truth[i] + 0.12f; };
    poleIdeal += near(ideal.depth->millimetres[i]);
    polePhone += near(phone.depth->millimetres[i]);
  }
  ASSERT_GT(pole, 10);
  EXPECT_GT(poleIdeal, pole / 2);
  EXPECT_LT(polePhone, pole / 10);
}

// Raw confidence falls where the error grows: over the room, mean confidence per 1 m bin falls
// from bin to bin, as the profile's sigma rises.
TEST(PhoneProfile, ConfidenceFallsWhereTheErrorGrows) {
  auto runtime = Make("room", Phone());
  runtime->SetCameraPose(LookFrom({1.5f, 1.5f, -0.5f}, {-1.0f, 0.6f, 4.0f}));
  runtime->Update(0.1);
  runtime->Update(0.1);
  const std::vector<float> truth = runtime->CurrentFrame().TrueDepthImage();
  auto raw = runtime->CurrentFrame().Raw();
  ASSERT_TRUE(raw);
  std::map<int, double> sum;
  std::map<int, int> count;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    if (raw->depth.millimetres[i] == 0) continue;
    sum[int(truth[i])] += raw->confidence.values[i];
    ++count[int(truth[i])];
  }
  double last = 256.0;
  for (int bin = 1; bin <= 4; ++bin) {
    if (count[bin] < 50) continue;
    const double mean = sum[bin] / count[bin];
    EXPECT_LT(mean, last) << bin;
    last = mean;
  }
}

// The same seed gives the same images; another seed other noise; frame to frame at a still pose
// the depth flickers a little (less than the error itself); the depth lags the pose by a frame.
TEST(PhoneProfile, SeededFlickeringAndOneFrameLate) {
  const BenchView a = ViewBench(Phone(), 7), b = ViewBench(Phone(), 7), c = ViewBench(Phone(), 8);
  EXPECT_EQ(a.depth->millimetres, b.depth->millimetres);
  EXPECT_EQ(a.raw->depth.millimetres, b.raw->depth.millimetres);
  EXPECT_EQ(a.raw->confidence.values, b.raw->confidence.values);
  EXPECT_NE(a.depth->millimetres, c.depth->millimetres);

  const BenchView later = ViewBench(Phone(), 7, 3);
  double change = 0, error = 0;
  int n = 0;
  for (std::size_t i = 0; i < a.truth.size(); ++i) {
    if (a.depth->millimetres[i] == 0 || later.depth->millimetres[i] == 0) continue;
    change += std::abs(double(a.depth->millimetres[i]) - later.depth->millimetres[i]);
    error += std::abs(double(a.depth->millimetres[i]) - 1000.0 * a.truth[i]);
    ++n;
  }
  ASSERT_GT(n, 1000);
  EXPECT_GT(change / n, 0.2);        // millimetres: it moves
  EXPECT_LT(change, 0.8 * error);    // but less than it is wrong

  // Turning: each frame's depth is what the previous frame's pose saw.
  auto runtime = Make("room", Phone());
  auto ideal = Make("room", SensorProfile{});
  std::vector<float> previousTruth;
  for (int f = 0; f < 4; ++f) {
    const Pose pose = LookFrom({0, 1.4f, -0.9f}, {0.2f + 0.3f * float(f), 0.8f, 2.5f});
    runtime->SetCameraPose(pose);
    runtime->Update(1.0 / 30.0);
    if (f < 2) {
      previousTruth = runtime->CurrentFrame().TrueDepthImage();
      continue;
    }
    auto depth = runtime->CurrentFrame().Depth();
    const std::vector<float> truth = runtime->CurrentFrame().TrueDepthImage();
    double toPrevious = 0, toCurrent = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
      if (depth->millimetres[i] == 0 || truth[i] <= 0 || previousTruth[i] <= 0) continue;
      toPrevious += std::abs(depth->millimetres[i] / 1000.0 - previousTruth[i]);
      toCurrent += std::abs(depth->millimetres[i] / 1000.0 - truth[i]);
    }
    EXPECT_LT(toPrevious, 0.5 * toCurrent);
    previousTruth = truth;
  }
}

// The phone's passes split the image into chunks and bands by the size of the worker pool, and
// windows slide within them: the images must not depend on where the splits fall.
TEST(PhoneProfile, TheSameImagesOnAnyNumberOfThreads) {
  for (const Vec2i size : {Vec2i{160, 120}, Vec2i{640, 480}}) {
    SCOPED_TRACE(size.x);
    std::vector<std::vector<std::uint16_t>> depths;
    std::vector<std::vector<std::uint8_t>> confidences;
    for (int threads : {1, 3, 8}) {
      VimbraRuntime::Options options;
      options.sensors.profile = Phone();
      options.sensors.depthSize = size;
      options.sensors.rawRate = 1000.0f;  // a raw image every frame
      options.sensors.threads = threads;
      auto runtime = VimbraRuntime::Create("room", options);
      ASSERT_TRUE(runtime) << runtime.Error();
      std::vector<std::uint16_t> depth;
      std::vector<std::uint8_t> confidence;
      for (int f = 0; f < 3; ++f) {
        (*runtime)->Update(1.0 / 30.0);
        const VimbraFrame& frame = (*runtime)->CurrentFrame();
        depth.insert(depth.end(), frame.Depth()->millimetres.begin(), frame.Depth()->millimetres.end());
        depth.insert(depth.end(), frame.Raw()->depth.millimetres.begin(),
                     frame.Raw()->depth.millimetres.end());
        confidence.insert(confidence.end(), frame.Raw()->confidence.values.begin(),
                          frame.Raw()->confidence.values.end());
      }
      depths.push_back(std::move(depth));
      confidences.push_back(std::move(confidence));
    }
    for (std::size_t k = 1; k < depths.size(); ++k) {
      EXPECT_EQ(depths[k], depths[0]);
      EXPECT_EQ(confidences[k], confidences[0]);
    }
  }
}

// FNV-1a digest of six frames (0.25 s apart) of a runtime's smoothed depth, raw depth and
// confidence.
std::uint64_t SixFrameDigest(VimbraRuntime& runtime) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int f = 0; f < 6; ++f) {
    runtime.Update(0.25);
    const VimbraFrame& frame = runtime.CurrentFrame();
    for (std::uint16_t v : frame.Depth()->millimetres) mix(v);
    for (std::uint16_t v : frame.Raw()->depth.millimetres) mix(v);
    for (std::uint8_t v : frame.Raw()->confidence.values) mix(v);
  }
  return h;
}

// The digest of the room's images (seed 1, landscape left) as the sensor made them before sensor
// profiles existed.
constexpr std::uint64_t kDigestBeforeProfiles = 13374376580418674892ull;

// The ideal profile is the sensor as it was before profiles: the same images, to the bit, as
// the loaded "ideal" file, a default configuration, and the digest of the images the sensor
// made before profiles existed (taken on this room, pose and seed).
TEST(IdealProfile, ReproducesTheSensorBitForBit) {
  auto loaded = LoadSensorProfile("ideal");
  ASSERT_TRUE(loaded) << loaded.Error();
  EXPECT_TRUE(loaded->IsIdeal());
  const std::uint64_t ideal = SixFrameDigest(*Make("room", *loaded));
  EXPECT_EQ(ideal, SixFrameDigest(*Make("room", SensorProfile{})));
  EXPECT_EQ(ideal, kDigestBeforeProfiles) << std::hex << ideal;
}

// The phone's images for a seed stay the same to the bit whatever makes them faster: the digests
// of the room (wood, noise, stripes and checker patterns) and the tabletop at both depth sizes, taken
// when the profile's passes were first written.
TEST(PhoneProfile, ReproducesItsImagesBitForBit) {
  const struct {
    const char* world;
    int width;
    std::uint64_t digest;
  } cases[] = {
      {"room", 160, 8591124509879664168ull},
      {"room", 640, 8655139926183479266ull},
      {"tabletop", 160, 8456705107930062658ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.world << " " << c.width);
    VimbraRuntime::Options options;
    options.orientation = ScreenOrientation::LandscapeLeft;
    options.sensors.profile = Phone();
    options.sensors.seed = 1;
    options.sensors.depthSize = {c.width, c.width * 3 / 4};
    auto runtime = VimbraRuntime::Create(c.world, options);
    ASSERT_TRUE(runtime) << runtime.Error();
    const std::uint64_t digest = SixFrameDigest(**runtime);
    EXPECT_EQ(digest, c.digest) << digest;
  }
}

// Profiles are chosen by name, by file or by a world, and bad ones are errors naming the file and
// the place.
TEST(SensorProfiles, AreFoundByNameAndBadOnesNameThePlace) {
  const auto names = SensorProfileNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "ideal"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "phone"), names.end());
  const SensorProfile phone = Phone();
  EXPECT_FALSE(phone.IsIdeal());
  EXPECT_EQ(phone.poseLagFrames, 1);
  EXPECT_NE(phone.description.find("Nguyen"), std::string::npos) << "cites what it reproduces";

  const struct {
    const char* json;
    const char* says;
  } cases[] = {
      {R"({"edgeBleedPx": 12})", "p.json: /edgeBleedPx: must lie in 0..8, got 12"},
      {R"({"flicker": "lots"})", "p.json: /flicker: expected a number"},
      {R"({"poseLagFrames": 0.5})", "p.json: /poseLagFrames: expected a whole number"},
      {R"({"edgeBleed": 1})", "p.json: /edgeBleed: unknown key"},
      {R"({"maxRange": 4, "rangeFadeStart": 5})", "p.json: /rangeFadeStart: must not lie past"},
      {R"([1, 2])", "p.json: /: a sensor profile is a JSON object"},
      {R"({"errorBase": 0.1,)", "p.json:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto profile = ParseSensorProfile(c.json, "p.json");
    ASSERT_FALSE(profile);
    EXPECT_NE(profile.Error().find(c.says), std::string::npos) << profile.Error();
  }
  auto unknown = LoadSensorProfile("telepathy");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.Error().find("no sensor profile named \"telepathy\" (ideal, phone"),
            std::string::npos)
      << unknown.Error();

  // A world's "sensor" picks the profile unless the run names one.
  auto world = ParseWorld(R"({"sensor": "phone", "cameraPath": {"keyframes": [{"time": 0}]}})",
                          "w.json");
  ASSERT_TRUE(world) << world.Error();
  EXPECT_EQ(world->sensorProfile, "phone");
  auto bad = ParseWorld(R"({"sensor": 3, "cameraPath": {"keyframes": [{"time": 0}]}})", "w.json");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.Error().find("w.json: /sensor: "), std::string::npos) << bad.Error();
  for (const auto& [run, expected] : {std::pair<std::string, std::string>{"", "phone"},
                                      {"ideal", "ideal"}}) {
    VimbraRuntime::Options options;
    options.sensorProfile = run;
    const auto file = std::filesystem::temp_directory_path() / "kelvaron_sensor_world.json";
    std::ofstream(file) << R"({"sensor": "phone", "cameraPath": {"keyframes": [{"time": 0}]}})";
    auto runtime = VimbraRuntime::Create(file.string(), options);
    ASSERT_TRUE(runtime) << runtime.Error();
    EXPECT_EQ((*runtime)->Profile().name, expected);
    std::filesystem::remove(file);
  }
}

}  // namespace
}  // namespace kelvaron::vimbra
