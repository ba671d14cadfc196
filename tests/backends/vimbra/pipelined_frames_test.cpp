// The pipelined runtime against the serial one: same seed, same steps, same interventions
// between frames (a pose set by hand, a turned screen, lost tracking, a changed time step) give
// the same frames in every field and every image byte, under the ideal and the phone profile
// (whose depth lags the pose and flickers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/vimbra/sensor_profile_loader.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

std::unique_ptr<VimbraRuntime> Make(const std::string& profile, bool pipelined) {
  VimbraRuntime::Options options;
  options.sensors.cameraSize = {160, 120};
  options.sensors.focalLength = {125.0f, 125.0f};
  options.sensors.principalPoint = {80.5f, 59.5f};
  options.sensors.rawRate = 10.0f;  // a new raw image every third frame
  options.sensors.seed = 7;
  options.sensorProfile = profile;
  options.pipelined = pipelined;
  auto runtime = VimbraRuntime::Create("room", options);
  EXPECT_TRUE(runtime) << runtime.Error();
  return std::move(runtime).Value();
}

// Everything a frame delivers, compared field by field.
void ExpectSameFrame(const VimbraFrame& a, const VimbraFrame& b, int step) {
  SCOPED_TRACE("frame " + std::to_string(step));
  EXPECT_EQ(a.Index(), b.Index());
  EXPECT_EQ(a.TimestampNs(), b.TimestampNs());
  EXPECT_EQ(a.CameraPose(), b.CameraPose());
  EXPECT_EQ(a.SensorPose(), b.SensorPose());
  EXPECT_EQ(a.CameraTrackingState(), b.CameraTrackingState());
  EXPECT_EQ(a.ScreenSize(), b.ScreenSize());
  EXPECT_EQ(a.DepthStatus(), b.DepthStatus());
  EXPECT_EQ(a.RawDepthStatus(), b.RawDepthStatus());
  auto ca = a.Camera(), cb = b.Camera();
  ASSERT_EQ(!ca, !cb);
  if (ca) {
    EXPECT_EQ(ca->rgba.timestampNs, cb->rgba.timestampNs);
    EXPECT_TRUE(ca->rgba.rgba == cb->rgba.rgba);
    EXPECT_TRUE(ca->yuv.buffer == cb->yuv.buffer);
  }
  auto da = a.Depth(), db = b.Depth();
  ASSERT_EQ(!da, !db);
  if (da) {
    EXPECT_EQ(da->timestampNs, db->timestampNs);
    EXPECT_TRUE(da->millimetres == db->millimetres);
  }
  auto ra = a.Raw(), rb = b.Raw();
  ASSERT_EQ(!ra, !rb);
  if (ra) {
    EXPECT_EQ(a.RawCaptureInfo()->Index(), b.RawCaptureInfo()->Index());
    EXPECT_EQ(a.RawCaptureInfo()->SensorPose(), b.RawCaptureInfo()->SensorPose());
    EXPECT_EQ(ra->depth.timestampNs, rb->depth.timestampNs);
    EXPECT_TRUE(ra->depth.millimetres == rb->depth.millimetres);
    EXPECT_TRUE(ra->confidence.values == rb->confidence.values);
  }
}

// What happens before a frame's Update; the pipelined runtime predicted that frame without it.
struct Intervention {
  const char* name;
  int atFrame;  // -1: none
  double step;  // the time step from atFrame on
  void (*apply)(VimbraRuntime&);
};

void Nothing(VimbraRuntime&) {}
void SetPose(VimbraRuntime& r) {
  r.SetCameraPose({Vec3(0.3f, 1.4f, -0.5f), math::LookRotation(Vec3(0.2f, -0.3f, 1.0f))});
}
void TurnScreen(VimbraRuntime& r) {
  r.SetScreen({1170, 540}, ScreenOrientation::LandscapeLeft);
}
void LoseTracking(VimbraRuntime& r) {
  r.SetTrackingLost(true);
}

TEST(PipelinedFrames, MatchTheSerialRuntimeByteForByte) {
  const Intervention cases[] = {
      {"fixed step", -1, 1.0 / 30.0, Nothing},
      {"pose set by hand", 4, 1.0 / 30.0, SetPose},
      {"screen turned", 3, 1.0 / 30.0, TurnScreen},
      {"tracking lost", 5, 1.0 / 30.0, LoseTracking},
      {"time step changed", 4, 1.0 / 20.0, Nothing},
  };
  for (const char* profile : {"ideal", "phone"}) {
    for (const Intervention& c : cases) {
      SCOPED_TRACE(std::string(profile) + ", " + c.name);
      auto serial = Make(profile, false), pipelined = Make(profile, true);
      for (int frame = 1; frame <= 9; ++frame) {
        double step = 1.0 / 30.0;
        if (c.atFrame >= 0 && frame >= c.atFrame) step = c.step;
        if (frame == c.atFrame) {
          c.apply(*serial);
          c.apply(*pipelined);
        }
        serial->Update(step);
        pipelined->Update(step);
        // Frames 6 and 7 ask for depth alone: the prediction follows what frames ask for.
        const VimbraFrame& s = serial->CurrentFrame();
        const VimbraFrame& p = pipelined->CurrentFrame();
        if (frame == 6 || frame == 7) {
          EXPECT_TRUE(s.Depth() == nullptr ? p.Depth() == nullptr
                                           : s.Depth()->millimetres == p.Depth()->millimetres);
          continue;
        }
        ExpectSameFrame(s, p, frame);
      }
    }
  }
}

// A paused pipelined session keeps its frame; after resuming, frames go on as the serial ones.
TEST(PipelinedFrames, PauseAndResumeKeepTheSequence) {
  auto serial = Make("phone", false), pipelined = Make("phone", true);
  for (int frame = 1; frame <= 6; ++frame) {
    if (frame == 3) {
      serial->SetEnabled(false);
      pipelined->SetEnabled(false);
    }
    if (frame == 5) {
      serial->SetEnabled(true);
      pipelined->SetEnabled(true);
    }
    serial->Update(1.0 / 30.0);
    pipelined->Update(1.0 / 30.0);
    ExpectSameFrame(serial->CurrentFrame(), pipelined->CurrentFrame(), frame);
  }
}

}  // namespace
}  // namespace kelvaron::vimbra
