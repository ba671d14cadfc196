// The depth core against the simulated world's ground truth, in all four screen orientations:
// screen pixels reprojected through the hub land on the true surface, the depth image is the true
// depth, raw depth has its holes where the sensor model puts them with confidence 0 exactly there,
// and the hub reports new raw depth exactly in the frames that bring it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "backends/vimbra/depth_sensor.hpp"
#include "backends/vimbra/row_pool.hpp"
#include "backends/vimbra/vimbra_native.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "depth_test_support.hpp"
#include "engine/rendering/texture.hpp"
#include "vimbra_rig.hpp"

namespace kelvaron {
namespace {

using testing::HubTest;
using testing::VimbraRig;

vimbra::VimbraRuntimeOptions OptionsFor(ScreenOrientation orientation,
                                        const std::string& sensor = "") {
  vimbra::VimbraRuntimeOptions options;
  options.sensorProfile = sensor;
  options.orientation = orientation;
  const bool portrait = orientation == ScreenOrientation::Portrait ||
                        orientation == ScreenOrientation::PortraitUpsideDown;
  options.screenSize = portrait ? Vec2i(540, 1170) : Vec2i(1170, 540);
  return options;
}

// Whether a depth pixel lies on a depth edge of the true depth: within `radius` pixels the depth
// jumps (or leaves the world), or bends (a crease, where surfaces meet). Smoothing softens the
// depth there, and reprojection may land on either side. The image border counts as an edge.
bool OnDepthEdge(const std::vector<float>& truth, int width, int height, Vec2i p, int radius) {
  if (p.x < 1 || p.y < 1 || p.x > width - 2 || p.y > height - 2) return true;
  auto at = [&](int x, int y) {
    return truth[static_cast<std::size_t>(std::clamp(y, 0, height - 1) * width +
                                          std::clamp(x, 0, width - 1))];
  };
  const float z = at(p.x, p.y);
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int x = p.x + dx, y = p.y + dy;
      const float n = at(x, y);
      if (n <= 0.0f || std::abs(n - z) > 0.06f * z) return true;
      if (std::abs(at(x - 1, y) + at(x + 1, y) - 2 * n) > 0.004f * n ||
          std::abs(at(x, y - 1) + at(x, y + 1) - 2 * n) > 0.004f * n)
        return true;
    }
  return false;
}

class GroundTruthTest : public HubTest, public ::testing::WithParamInterface<ScreenOrientation> {
 protected:
  GroundTruthTest()
      : HubTest("MotionStereoDepthDataSource"),
        rig(engine, *cameraObject, "room", OptionsFor(GetParam())) {}
  ~GroundTruthTest() override {
    EXPECT_EQ(vimbra::LiveNativeImageCount(), 0) << "every acquired image is released";
  }

  VimbraRig rig;
};

// The screen-to-depth mapping truncates to a depth pixel whose centre is up to one pixel away
// from the screen point, so the point that comes back is the true surface seen one depth pixel
// off: on the floor far away at a grazing angle that is more than 1.5 cm + 1 %. The test checks
// the tolerance against the surface seen at the depth pixel the hub picked, that the pick is the
// one the truncation must give (within 1.5 depth pixels of the screen point's own ray, in any
// orientation), and the tolerance against the screen point's own surface wherever truncation
// picks the nearest depth pixel and the surface faces the camera by less than 60 degrees (at a
// grazing angle half a depth pixel spans more than the tolerance).
TEST_P(GroundTruthTest, ScreenPixelsReprojectOntoTheTrueSurface) {
  StartHub();
  for (int frame = 0; frame < 12; ++frame) {
    Step();
    if (frame % 6 != 5) continue;
    ASSERT_TRUE(DepthSource::Initialized());
    const auto& f = rig.Frame();
    const std::vector<float> truth = f.TrueDepthImage();
    const int w = DepthSource::DepthWidth(), h = DepthSource::DepthHeight();
    const float focal = DepthSource::FocalLength().x;
    const Vec3 sensor = f.SensorPose().position;
    const Vec2i screen = f.ScreenSize();
    int checked = 0, nearest = 0, failed = 0, offByMoreThanTolerance = 0;
    auto fail = [&](int x, int y, const std::string& what) {
      if (++failed <= 5) ADD_FAILURE() << "screen (" << x << ", " << y << "): " << what;
    };
    // Every 7th pixel in both directions, and the last row and column.
    auto next = [](int i, int n) { return i == n - 1 ? n : std::min(i + 7, n - 1); };
    for (int y = 0; y < screen.y; y = next(y, screen.y))
      for (int x = 0; x < screen.x; x = next(x, screen.x)) {
        const Vec2i d = DepthSource::ScreenToDepthXY(x, y);
        ASSERT_TRUE(d.x >= 0 && d.x < w && d.y >= 0 && d.y < h) << x << "," << y;
        const vimbra::SurfaceSample s = f.TrueSurfaceAtScreenPixel(x, y);
        if (!s.hit || s.depth < 0.1f || s.depth > 8.0f) continue;
        if (OnDepthEdge(truth, w, h, d, 2)) continue;
        ++checked;
        const Vec3 p = DepthSource::GetVertexInWorldSpaceFromScreenXY(x, y, nullptr);
        const float allowed = 0.015f + 0.01f * s.distance;
        const vimbra::SurfaceSample picked = f.TrueSurfaceAtDepthPixel(d.x, d.y);
        if (glm::length(p - picked.point) > allowed)
          fail(x, y,
               "off the surface at its depth pixel by " +
                   std::to_string(glm::length(p - picked.point)));
        const float pixelsOff =
            std::acos(std::clamp(
                glm::dot(glm::normalize(s.point - sensor), glm::normalize(picked.point - sensor)),
                -1.0f, 1.0f)) *
            focal;
        if (pixelsOff > 1.5f) fail(x, y, "depth pixel " + std::to_string(pixelsOff) + " px off");
        const bool off = glm::length(p - s.point) > allowed;
        offByMoreThanTolerance += off;
        const Vec2 exact = DepthSource::ScreenToDepthUV(Vec2(float(x) / float(screen.x - 1),
                                                             float(y) / float(screen.y - 1))) *
                           Vec2(float(w - 1), float(h - 1));
        const float facing = glm::dot(s.normal, glm::normalize(sensor - s.point));
        if (exact.x - float(d.x) < 0.5f && exact.y - float(d.y) < 0.5f && facing > 0.5f) {
          ++nearest;
          if (off)
            fail(x, y,
                 "off its own surface by " + std::to_string(glm::length(p - s.point)) + " m at " +
                     std::to_string(s.distance) + " m; the surface at its depth " + "pixel is " +
                     std::to_string(glm::length(picked.point - s.point)) + " m away");
        }
      }
    EXPECT_GT(checked, screen.x * screen.y / 49 / 3);  // edges take out up to half
    EXPECT_GT(nearest, checked / 16);
    EXPECT_EQ(failed, 0) << "of " << checked;
    RecordProperty("OffOwnSurfaceByMoreThanTolerancePercent",
                   std::to_string(100.0 * offByMoreThanTolerance / checked));
  }
}

TEST_P(GroundTruthTest, DepthImageIsTheTrueDepth) {
  StartHub();
  for (int i = 0; i < 5; ++i) Step();
  const auto& depth = DepthSource::DepthArray();
  const std::vector<float> truth = rig.Frame().TrueDepthImage();
  const int w = DepthSource::DepthWidth(), h = DepthSource::DepthHeight();
  ASSERT_EQ(depth.size(), truth.size());
  int checked = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * w + x);
      if (truth[i] < 0.1f || truth[i] > 8.0f) {
        EXPECT_EQ(depth[i], 0) << x << "," << y;  // out of range: no depth
        continue;
      }
      // The smoothing reaches one pixel around.
      if (OnDepthEdge(truth, w, h, Vec2i(x, y), 1)) continue;
      ++checked;
      EXPECT_NEAR(depth[i] * DepthSource::MillimeterToMeter, truth[i], 0.002f + 0.003f * truth[i])
          << x << "," << y;
    }
  EXPECT_GT(checked, w * h / 2);
  // The depth texture holds the same millimetres.
  const auto& texture = *DepthSource::DepthTexture();
  for (int i = 0; i < w * h; i += 97)
    EXPECT_EQ(texture.GetPixel16(i % w, i / w), static_cast<std::uint16_t>(depth[i]));
}

TEST_P(GroundTruthTest, RawDepthHasItsHolesWhereTheSensorModelSaysAndNoConfidenceThere) {
  DepthSource::SetAlwaysUpdateRawDepth(true);
  StartHub();
  const auto& config = rig.Runtime().Simulator().Config();
  vimbra::RowPool pool(1);
  for (int frame = 0; frame < 4; ++frame) {
    Step();
    const auto& raw = DepthSource::RawDepthArray();
    const auto& confidence = DepthSource::ConfidenceArray();
    // What the sensor faced when it took this raw image.
    const auto* capture = rig.Frame().RawCaptureInfo();
    ASSERT_NE(capture, nullptr);
    const vimbra::DepthScan scan =
        vimbra::ScanDepth(rig.Runtime().Simulator().Tracer(), capture->SensorPose(),
                          rig.Frame().DepthIntrinsics(), pool);
    ASSERT_EQ(raw.size(), scan.depth.size());
    ASSERT_EQ(confidence.size(), raw.size());
    int holes = 0, measured = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      EXPECT_EQ(raw[i] == 0, confidence[i] == 0) << i;
      const float z = scan.depth[i];
      const bool mustBeHole = z < config.rawMinRange || z > config.rawMaxRange ||
                              scan.facing[i] < config.grazingCosine ||
                              scan.luminance[i] < config.darkAlbedo;
      if (mustBeHole) EXPECT_EQ(raw[i], 0) << i;
      if (raw[i] == 0) {
        ++holes;
        continue;
      }
      ++measured;
      // Measured pixels carry the true depth within the noise model (5 standard deviations and
      // the millimetre step).
      const float sigma = config.rawNoiseBase + config.rawNoisePerSquareMetre * z * z;
      EXPECT_NEAR(raw[i] * 0.001f, z, 5.0f * sigma + 0.001f) << i;
    }
    EXPECT_GT(holes, 0);
    EXPECT_GT(measured, static_cast<int>(raw.size()) / 4);
  }
}

TEST_P(GroundTruthTest, NewRawDepthIsReportedExactlyInFramesWithANewRawImage) {
  DepthSource::SetAlwaysUpdateRawDepth(true);
  DepthSource::Initialized();  // adds the hub
  ASSERT_NE(DepthSource::Instance(), nullptr);
  DepthSource::Instance()->ReprojectIntermediateRawDepth = false;
  std::int64_t last = 0;
  int news = 0;
  for (int frame = 0; frame < 10; ++frame) {
    Step();
    const std::int64_t now = rig.Frame().RawCaptureInfo()->TimestampNs();
    const bool fresh = now != last;
    last = now;
    news += fresh;
    EXPECT_EQ(DepthSource::NewRawDepthAvailable(), fresh) << "frame " << frame;
    // Only frames with a new raw image refresh the raw texture, and then with that image.
    if (fresh) {
      const auto& expected = rig.Frame().Raw()->depth.millimetres;
      EXPECT_EQ(DepthSource::RawDepthTexture()->GetPixel16(80, 60), expected[60 * 160 + 80]);
    }
  }
  EXPECT_GE(news, 4);  // raw at 15 Hz, frames at 30 Hz
  EXPECT_LE(news, 6);
}

// Under the phone profile, along the room's camera path: away from depth edges (whose 1.5 pixels
// of bleeding and the blur move points across the silhouette), a reprojected point lies within
// the ideal tolerance plus three of the profile's standard deviations at its depth plus the
// camera's motion over one frame (the depth lags the pose by a frame, so it is seen from where the
// camera was): 1.5 cm + 1 % + 3 sigma(z) + frame motion, for 95 % of the points; at least half of
// them have depth (the room's bare ceiling and walls and what lies past 5 m drop out: 64 % had
// depth when measured).
class PhoneGroundTruthTest : public HubTest {
 protected:
  PhoneGroundTruthTest()
      : HubTest("MotionStereoDepthDataSource"),
        rig(engine, *cameraObject, "room", OptionsFor(ScreenOrientation::Portrait, "phone")) {}
  VimbraRig rig;
};

TEST_F(PhoneGroundTruthTest, ScreenPixelsReprojectWithinThePhonesError) {
  StartHub();
  const vimbra::SensorProfile& profile = rig.Runtime().Profile();
  ASSERT_EQ(profile.name, "phone");
  Pose previous = rig.Frame().SensorPose();
  int checked = 0, withDepth = 0, within = 0;
  for (int frame = 0; frame < 24; ++frame) {
    Step();
    const auto& f = rig.Frame();
    const Pose now = f.SensorPose();
    const float turn = math::Angle(previous.rotation, now.rotation) * math::kDeg2Rad;
    const float moved = glm::distance(previous.position, now.position);
    previous = now;
    if (frame % 6 != 5) continue;
    const std::vector<float> truth = f.TrueDepthImage();
    const int w = DepthSource::DepthWidth(), h = DepthSource::DepthHeight();
    const Vec2i screen = f.ScreenSize();
    for (int y = 0; y < screen.y; y += 9)
      for (int x = 0; x < screen.x; x += 9) {
        const Vec2i d = DepthSource::ScreenToDepthXY(x, y);
        const vimbra::SurfaceSample s = f.TrueSurfaceAtDepthPixel(d.x, d.y);
        if (!s.hit || s.depth < 0.1f || s.depth > 5.0f || OnDepthEdge(truth, w, h, d, 3)) continue;
        ++checked;
        if (DepthSource::DepthArray()[std::size_t(d.y * w + d.x)] <= 0) continue;
        ++withDepth;
        const Vec3 p = DepthSource::GetVertexInWorldSpaceFromScreenXY(x, y, nullptr);
        const float allowed = 0.015f + 0.01f * s.distance + 3.0f * profile.ErrorAt(s.depth) +
                              moved + turn * s.distance;
        within += glm::length(p - s.point) <= allowed;
      }
  }
  ASSERT_GT(checked, 500);
  EXPECT_GE(withDepth, 0.5 * checked);
  EXPECT_GE(within, 0.95 * withDepth) << "of " << withDepth;
  RecordProperty("PhoneWithinPercent", std::to_string(100.0 * within / std::max(withDepth, 1)));
}

INSTANTIATE_TEST_SUITE_P(AllOrientations, GroundTruthTest,
                         ::testing::Values(ScreenOrientation::Portrait,
                                           ScreenOrientation::PortraitUpsideDown,
                                           ScreenOrientation::LandscapeLeft,
                                           ScreenOrientation::LandscapeRight),
                         [](const auto& info) {
                           std::string name = ToString(info.param);
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace kelvaron
