// The simulated sensors against the world's ground truth: smoothed depth, raw depth and its
// confidence, their timing, and the camera image in its two layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

// The direction is the difference of the two points, so target must differ from position.
Pose LookFrom(Vec3 position, Vec3 target) {
  return {position, math::LookRotation(target - position)};
}

const Pose kOverview = LookFrom({0.0f, 1.45f, -0.9f}, {0.2f, 0.8f, 2.5f});
const Pose kTelevision = LookFrom({-0.4f, 1.3f, 3.3f}, {-0.6f, 1.2f, 5.46f});

std::unique_ptr<VimbraRuntime> MakeRuntime(const VimbraRuntime::Options& options = {}) {
  auto runtime = VimbraRuntime::Create("room", options);
  EXPECT_TRUE(runtime) << runtime.Error();
  return std::move(runtime).Value();
}

std::string SurfaceName(const VimbraRuntime& runtime, const SurfaceSample& s) {
  return s.hit ? runtime.GetWorld().surfaces[std::size_t(s.surface)].name : std::string();
}

TEST(Sensors, SmoothedDepthIsTrueOnSurfacesHoleFreeAndLimitedInRange) {
  VimbraRuntime::Options options;
  // A range of 4 m ends inside the room, so the overview pose sees surfaces on both sides of the
  // limit.
  options.sensors.depthMaxRange = 4.0f;
  auto runtime = MakeRuntime(options);
  runtime->SetCameraPose(kOverview);
  runtime->Update(0.1);
  const VimbraFrame& frame = runtime->CurrentFrame();
  auto depth = frame.Depth();
  ASSERT_TRUE(depth);
  const std::vector<float> truth = frame.TrueDepthImage();
  ASSERT_EQ(truth.size(), depth->millimetres.size());
  EXPECT_EQ(depth->width, 160);
  EXPECT_EQ(depth->height, 120);

  const int w = depth->width, h = depth->height;
  // Under a pinhole projection, a plane's inverse depth is affine in pixel coordinates however the
  // plane is tilted, which plain depth is not. Nothing here guards against zero: call it only once
  // the pixels involved are known to have positive depth.
  auto inverse = [&](int x, int y) { return 1.0f / truth[std::size_t(x + y * w)]; };
  int beyond = 0, flat = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(x + y * w);
      const float z = truth[i];
      // Pixels whose ray met nothing have no positive truth and count as past the range: both must
      // read 0.
      if (z > 4.0f || z <= 0.0f) {
        EXPECT_EQ(depth->millimetres[i], 0) << "past the range at " << x << ", " << y;
        ++beyond;
        continue;
      }
      EXPECT_GT(depth->millimetres[i], 0) << "a hole at " << x << ", " << y;
      // Inside a flat surface (inverse depth affine over the 3 x 3 pixels), the depth is true.
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) continue;
      // First all nine pixels must have a depth within range. This also keeps inverse() below from
      // dividing by zero.
      bool planar = true;
      for (int dy = -1; dy <= 1 && planar; ++dy)
        for (int dx = -1; dx <= 1 && planar; ++dx) {
          const float n = truth[std::size_t(x + dx + (y + dy) * w)];
          planar = n > 0.0f && n <= 4.0f;
        }
      if (!planar) continue;
      // One step for each line through the centre: across, down and both diagonals. The opposite
      // steps would repeat the same sums.
      for (Vec2i d : {Vec2i(1, 0), Vec2i(0, 1), Vec2i(1, 1), Vec2i(1, -1)}) {
        // The second difference of inverse depth is zero on a plane. Since a small change in 1/z
        // is about dz / z², multiplying by z * z turns it into metres: at z = 2, a bend of 0.0001
        // gives 0.0004 and passes the 0.0005 limit, while at z = 3 it gives 0.0009 and fails.
        const float bend =
            inverse(x - d.x, y - d.y) - 2 * inverse(x, y) + inverse(x + d.x, y + d.y);
        planar = planar && std::abs(bend) * z * z < 0.0005f;
      }
      if (!planar) continue;
      ++flat;
      EXPECT_NEAR(depth->millimetres[i] * 0.001f, z, 0.0015f) << x << ", " << y;
    }
  }
  // These counts keep the test from passing on a view where few pixels reached the checks above; a
  // third of 160 x 120 is 6400.
  EXPECT_GT(beyond, 500);      // the far end of the room
  EXPECT_GT(flat, w * h / 3);  // much of the view is flat surfaces
}

TEST(Sensors, RawDepthHasHolesWhereSensorsFail) {
  VimbraRuntime::Options options;
  options.sensors.depthSize = {80, 60};
  auto runtime = MakeRuntime(options);
  // The grazing limit is read from the running simulator, so the check below follows the
  // configured value.
  const SensorConfig& config = runtime->Simulator().Config();
  int televisionPixels = 0, grazingPixels = 0, holes = 0, values = 0;
  // Facing the dark television; and along the left wall, seen almost edge-on.
  for (const Pose& view : {kTelevision, LookFrom({-2.3f, 1.2f, 0.0f}, {-2.2f, 1.2f, 5.0f})}) {
    runtime->SetCameraPose(view);
    // The step is longer than the 1/15 s between raw images, so the raw depth belongs to the pose
    // just set and not to the view before it.
    runtime->Update(0.1);
    const VimbraFrame& frame = runtime->CurrentFrame();
    auto raw = frame.Raw();
    ASSERT_TRUE(raw);
    const int w = raw->depth.width;
    for (int y = 0; y < raw->depth.height; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint16_t mm = raw->depth.millimetres[std::size_t(x + y * w)];
        (mm ? values : holes)++;
        const SurfaceSample s = frame.TrueSurfaceAtDepthPixel(x, y);
        if (SurfaceName(*runtime, s) == "television") {
          ++televisionPixels;
          EXPECT_EQ(mm, 0) << "a dark screen gives no raw depth";
        }
        // The dot product is the cosine between ray and normal, near 0 when the surface is seen
        // edge-on. Its absolute value makes the side the normal points to irrelevant.
        const Vec3 dir = glm::normalize(s.point - frame.SensorPose().position);
        if (s.hit && std::abs(glm::dot(dir, s.normal)) < config.grazingCosine) {
          ++grazingPixels;
          EXPECT_EQ(mm, 0) << "a surface seen edge-on gives no raw depth";
        }
      }
    }
  }
  EXPECT_GT(televisionPixels, 250);
  EXPECT_GT(grazingPixels, 25);
  EXPECT_GT(values, holes);  // but most of what the sensor sees has raw depth
}

// Raw depth scatters around the truth, the more the farther; confidence is 0 exactly where raw
// depth is missing, and lower far away.
TEST(Sensors, RawDepthNoiseGrowsWithDistanceAndConfidenceFollowsIt) {
  auto runtime = MakeRuntime();
  runtime->SetCameraPose(kOverview);
  // Running sums are enough to get mean and deviation later without storing the samples.
  struct Stats {
    double sum = 0, squares = 0, confidence = 0;
    int n = 0;
  };
  Stats nearStats, farStats;
  for (int frameIndex = 0; frameIndex < 4; ++frameIndex) {
    runtime->Update(0.1);  // every frame takes a new raw image at 15 Hz
    const VimbraFrame& frame = runtime->CurrentFrame();
    auto raw = frame.Raw();
    ASSERT_TRUE(raw);
    const std::vector<float> truth = frame.TrueDepthImage();
    for (std::size_t i = 0; i < truth.size(); ++i) {
      const std::uint16_t mm = raw->depth.millimetres[i];
      const std::uint8_t c = raw->confidence.values[i];
      // Comparing the two conditions checks both directions: no depth without confidence, and no
      // confidence without depth.
      ASSERT_EQ(mm == 0, c == 0) << "pixel " << i;
      if (!mm) continue;
      // The middle band is left out so that the near and far groups are clearly apart.
      if (truth[i] >= 2.2f && truth[i] <= 3.5f) continue;
      Stats& s = truth[i] < 2.2f ? nearStats : farStats;
      // The error keeps its sign, so that a bias shows in the mean instead of being hidden in the
      // spread.
      const double error = mm * 0.001 - truth[i];
      s.sum += error;
      s.squares += error * error;
      s.confidence += c;
      ++s.n;
    }
  }
  ASSERT_GT(nearStats.n, 300);
  ASSERT_GT(farStats.n, 1000);
  // Root of the mean square less the squared mean: errors of +0.03 and -0.03 have mean 0 and
  // deviation 0.03. It divides by n, so the count checks above must come first.
  auto deviation = [](const Stats& s) {
    const double mean = s.sum / s.n;
    return std::sqrt(s.squares / s.n - mean * mean);
  };
  EXPECT_LT(std::abs(nearStats.sum / nearStats.n), 0.003);  // unbiased
  EXPECT_GT(deviation(farStats), 4.0 * deviation(nearStats));
  EXPECT_GT(deviation(farStats), 0.03);
  EXPECT_GT(nearStats.confidence / nearStats.n, farStats.confidence / farStats.n + 20.0);
}

TEST(Sensors, RawDepthArrivesAtItsOwnRate) {
  VimbraRuntime::Options options;
  options.sensors.depthSize = {32, 24};
  auto runtime = MakeRuntime(options);
  std::vector<std::int64_t> rawStamps;
  for (int i = 0; i < 8; ++i) {
    runtime->Update(1.0 / 30.0);
    const VimbraFrame& frame = runtime->CurrentFrame();
    // Checked before the capture is dereferenced, and fatal for that reason.
    ASSERT_EQ(frame.RawDepthStatus(), AR_SUCCESS);
    const RawCapture* capture = frame.RawCaptureInfo();
    EXPECT_LE(capture->TimestampNs(), frame.TimestampNs());
    rawStamps.push_back(capture->TimestampNs());
    // The acquired image must carry the time of its capture, which may be older than the frame's.
    ArCpuImage image = frame.AcquireRawDepthImage();
    EXPECT_EQ(image.TimestampNs(), capture->TimestampNs());
  }
  // At 30 frames and 15 raw images a second, every other frame brings a new raw image.
  int changes = 0;
  // Eight stamps give seven comparisons. Four changes mean a pattern such as A B B C C D D E, with
  // the second frame already bringing a new image.
  for (std::size_t i = 1; i < rawStamps.size(); ++i) changes += rawStamps[i] != rawStamps[i - 1];
  EXPECT_EQ(changes, 4);
  EXPECT_GT(rawStamps.front(),
            0);  // the clock never reads 0, so a first image always counts as new
}

// The camera image sees the world: each pixel's colour comes from the surface its ray meets.
TEST(Sensors, CameraImageShowsTheWorldsSurfaces) {
  VimbraRuntime::Options options;
  // Size, focal length and principal point are set together: the point must stay near the centre
  // of the smaller image.
  options.sensors.cameraSize = {160, 120};
  options.sensors.focalLength = {125, 125};
  options.sensors.principalPoint = {80.4f, 59.4f};
  auto runtime = MakeRuntime(options);
  runtime->SetCameraPose(LookFrom({0.15f, 1.08f, 1.72f}, {0.12f, 0.82f, 2.25f}));
  runtime->Update(0.1);
  const VimbraFrame& frame = runtime->CurrentFrame();
  auto images = frame.Camera();
  ASSERT_TRUE(images);
  const RgbaImage& rgba = images->rgba;
  EXPECT_EQ(rgba.width, 160);
  EXPECT_EQ(rgba.height, 120);
  std::map<std::string, Vec3> sums;
  std::map<std::string, int> counts;
  for (int y = 0; y < rgba.height; y += 2) {
    for (int x = 0; x < rgba.width; x += 2) {
      const std::string name = SurfaceName(*runtime, frame.TrueSurfaceAtCameraPixel(x, y));
      const std::uint8_t* p = &rgba.rgba[std::size_t(y * rgba.width + x) * 4];
      // Only red, green and blue are summed; the fourth byte of each pixel is skipped.
      sums[name] += Vec3(p[0], p[1], p[2]);
      ++counts[name];
    }
  }
  // Looking up a name that was never seen yields a count of 0, so these checks also protect the
  // divisions below.
  ASSERT_GT(counts["ball"], 10);
  ASSERT_GT(counts["table top"], 10);
  const Vec3 ball = sums["ball"] / float(counts["ball"]);
  const Vec3 table = sums["table top"] / float(counts["table top"]);
  // White parts add equally to all channels, so the red excess survives in the average.
  EXPECT_GT(ball.x, ball.y + 30) << "the ball is red and white";
  EXPECT_GT(table.x, table.z + 30) << "the table is brown";
}

TEST(Sensors, CameraImageYuvPlanesAsPhonesDeliverThem) {
  VimbraRuntime::Options options;
  options.sensors.cameraSize = {160, 120};
  options.sensors.focalLength = {125, 125};
  options.sensors.principalPoint = {80.4f, 59.4f};
  options.sensors.depthSize = {80, 60};
  // 160 is not a multiple of 64, so rows get padding and the stride differs from the width.
  options.sensors.rowAlignment = 64;
  auto runtime = MakeRuntime(options);
  runtime->Update(0.1);
  ArCpuImage yuv = runtime->CurrentFrame().AcquireCameraImage();
  ArCpuImage rgba = runtime->CurrentFrame().AcquireCameraRgba();
  ASSERT_TRUE(yuv.Valid());
  ASSERT_TRUE(rgba.Valid());
  EXPECT_EQ(runtime->LiveCpuImages(), 2);
  ASSERT_EQ(yuv.PlaneCount(), 3);
  const ArImagePlane y = yuv.Plane(0), u = yuv.Plane(1), v = yuv.Plane(2);
  EXPECT_EQ(y.PixelStride, 1);
  EXPECT_EQ(y.RowStride, 192);  // 160 rounded up to a multiple of 64
  // The last row ends without padding: 119 full strides and then 160 bytes.
  EXPECT_EQ(y.DataLength, 192 * 119 + 160);
  EXPECT_EQ(u.PixelStride, 2);
  EXPECT_EQ(v.PixelStride, 2);
  EXPECT_EQ(u.RowStride, 192);
  EXPECT_EQ(u.Data, v.Data + 1);  // interleaved, V first
  // Each chroma row holds 80 samples two bytes apart. The last one starts 158 bytes into row 59
  // and adds one byte, so the length stops there.
  EXPECT_EQ(u.DataLength, 192 * 59 + 2 * 79 + 1);

  const ArImagePlane p = rgba.Plane(0);
  EXPECT_EQ(p.PixelStride, 4);
  for (int row = 0; row < 120; row += 7) {
    for (int col = 0; col < 160; col += 5) {
      const std::uint8_t* c = p.Data + row * p.RowStride + col * 4;
      // The weights sum to 1, so a grey pixel's luma equals its channel value.
      const float luma = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
      EXPECT_NEAR(y.Data[row * y.RowStride + col], luma, 1.0f);
    }
  }
  // Chroma of a 2 x 2 block from the average of its four pixels.
  for (int row = 0; row < 60; row += 11) {
    for (int col = 0; col < 80; col += 9) {
      Vec3 sum(0.0f);
      for (int k = 0; k < 4; ++k) {
        // k / 2 picks the row and k % 2 the column, so k = 0..3 visits (0, 0), (0, 1), (1, 0) and
        // (1, 1) of the block.
        const std::uint8_t* c = p.Data + (row * 2 + k / 2) * p.RowStride + (col * 2 + k % 2) * 4;
        sum += Vec3(c[0], c[1], c[2]) * 0.25f;
      }
      const int k = row * u.RowStride + col * u.PixelStride;
      // In both formulas the weights sum to 0, so grey gives 128, the neutral value.
      EXPECT_NEAR(u.Data[k], -0.1687f * sum.x - 0.3313f * sum.y + 0.5f * sum.z + 128, 1.0f);
      EXPECT_NEAR(v.Data[k], 0.5f * sum.x - 0.4187f * sum.y - 0.0813f * sum.z + 128, 1.0f);
    }
  }
  yuv.Release();
  EXPECT_FALSE(yuv.Valid());
  EXPECT_EQ(runtime->LiveCpuImages(), 1);
  // An image outlives the runtime that made it.
  runtime.reset();
  // Reads the first pixel's alpha after the runtime is gone, so the image must keep its own hold
  // on the pixels.
  EXPECT_EQ(rgba.Plane(0).Data[3], 255);
}

}  // namespace
}  // namespace kelvaron::vimbra
