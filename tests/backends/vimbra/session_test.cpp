// The runtime as a session: status over its lifetime, pause and resume with their notification,
// configuration and depth support, tracking loss, the screen and the camera path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

// A small and cheap sensor, for tests that do not look at pixels.
VimbraRuntime::Options Small() {
  VimbraRuntime::Options options;
  options.sensors.cameraSize = {64, 48};
  options.sensors.focalLength = {50, 50};
  options.sensors.principalPoint = {32, 24};
  options.sensors.depthSize = {32, 24};
  return options;
}

std::unique_ptr<VimbraRuntime> MakeRuntime(const VimbraRuntime::Options& options = Small()) {
  auto runtime = VimbraRuntime::Create("room", options);
  EXPECT_TRUE(runtime) << runtime.Error();
  return std::move(runtime).Value();
}

TEST(Session, StartsTrackingThenDepthAfterTheirDelays) {
  VimbraRuntime::Options options = Small();
  options.trackingStartDelay = 0.1;
  options.depthStartDelay = 0.2;
  auto runtime = MakeRuntime(options);
  struct Step {
    double time;
    SessionStatus status;
    TrackingState tracking;
    ArStatus depth;
  };
  const Step steps[] = {
      {0.0, SessionStatus::Initializing, TrackingState::Paused, AR_ERROR_NOT_YET_AVAILABLE},
      {0.15, SessionStatus::Tracking, TrackingState::Tracking, AR_ERROR_NOT_YET_AVAILABLE},
      {0.35, SessionStatus::Tracking, TrackingState::Tracking, AR_SUCCESS},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.time);
    runtime->Update(step.time - runtime->Time());
    EXPECT_EQ(runtime->Status(), step.status);
    EXPECT_TRUE(IsValid(runtime->Status()));
    EXPECT_EQ(runtime->Frame().CameraTrackingState(), step.tracking);
    EXPECT_EQ(runtime->CurrentFrame().DepthStatus(), step.depth);
    EXPECT_EQ(runtime->Frame().AcquireDepthImage().Valid(), step.depth == AR_SUCCESS);
    // The camera runs from the start.
    EXPECT_TRUE(runtime->Frame().AcquireCameraImage().Valid());
  }
}

TEST(Session, PauseKeepsTheLastFrameAndNotifiesListeners) {
  auto runtime = MakeRuntime();
  std::vector<bool> heard, heardByRemoved;
  runtime->AddEnabledListener([&](bool enabled) { heard.push_back(enabled); });
  const int removed = runtime->AddEnabledListener([&](bool e) { heardByRemoved.push_back(e); });
  runtime->RemoveEnabledListener(removed);

  runtime->Update(0.5);
  const std::int64_t stamp = runtime->Frame().TimestampNs();
  runtime->SetEnabled(false);
  runtime->SetEnabled(false);  // no change, no notification
  EXPECT_FALSE(runtime->IsEnabled());
  EXPECT_EQ(runtime->Status(), SessionStatus::NotTracking);
  runtime->Update(1.0);
  EXPECT_EQ(runtime->Time(), 0.5) << "a paused session's clock stands still";
  EXPECT_EQ(runtime->Frame().TimestampNs(), stamp);
  EXPECT_TRUE(runtime->Frame().AcquireDepthImage().Valid()) << "the last frame stays readable";

  runtime->SetEnabled(true);
  runtime->Update(0.5);
  EXPECT_EQ(runtime->Status(), SessionStatus::Tracking);
  EXPECT_GT(runtime->Frame().TimestampNs(), stamp);
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
  EXPECT_TRUE(heardByRemoved.empty());
}

TEST(Session, DepthSupportAndConfiguration) {
  auto runtime = MakeRuntime();
  EXPECT_TRUE(runtime->IsDepthModeSupported(DepthMode::Automatic));
  runtime->SetDepthModeSupported(false);
  EXPECT_FALSE(runtime->IsDepthModeSupported(DepthMode::Automatic));
  EXPECT_TRUE(runtime->IsDepthModeSupported(DepthMode::Disabled));
  // At once, for the current frame too.
  EXPECT_EQ(runtime->CurrentFrame().DepthStatus(), AR_ERROR_UNSUPPORTED_CONFIGURATION);
  EXPECT_FALSE(runtime->Frame().AcquireDepthImage().Valid());
  EXPECT_FALSE(runtime->Frame().AcquireRawDepthConfidenceImage().Valid());
  runtime->SetDepthModeSupported(true);
  EXPECT_TRUE(runtime->Frame().AcquireDepthImage().Valid());

  ArSessionConfig config = runtime->Config();
  config.LightEstimation = LightEstimationMode::EnvironmentalHdrWithReflections;
  config.Depth = DepthMode::Disabled;
  runtime->SetConfig(config);
  EXPECT_EQ(runtime->Config(), config);
  EXPECT_EQ(runtime->CurrentFrame().DepthStatus(), AR_ERROR_ILLEGAL_STATE);
}

TEST(Session, LostTrackingStopsDepthButNotTheCamera) {
  auto runtime = MakeRuntime();
  runtime->SetTrackingLost(true);
  EXPECT_EQ(runtime->Status(), SessionStatus::LostTracking);
  runtime->Update(0.1);
  EXPECT_EQ(runtime->Frame().CameraTrackingState(), TrackingState::Paused);
  EXPECT_EQ(runtime->CurrentFrame().DepthStatus(), AR_ERROR_NOT_TRACKING);
  EXPECT_TRUE(runtime->Frame().AcquireCameraImage().Valid());
  runtime->SetTrackingLost(false);
  runtime->Update(0.1);
  EXPECT_EQ(runtime->Frame().CameraTrackingState(), TrackingState::Tracking);
  EXPECT_TRUE(runtime->Frame().AcquireDepthImage().Valid());
}

// The camera pose follows the screen; the sensor stays fixed in the phone, turned against the
// screen by the orientation's angle.
TEST(Session, SensorPoseTurnsWithTheScreenOrientation) {
  auto runtime = MakeRuntime();
  const Pose view{{0.2f, 1.4f, 0.5f}, math::Euler(10, 30, 0)};
  runtime->SetCameraPose(view);
  struct Case {
    ScreenOrientation orientation;
    Vec3 sensorRightInView;  // image right, in the view's axes
  };
  const Case cases[] = {
      {ScreenOrientation::LandscapeLeft, {1, 0, 0}},
      {ScreenOrientation::Portrait, {0, -1, 0}},
      {ScreenOrientation::PortraitUpsideDown, {0, 1, 0}},
      {ScreenOrientation::LandscapeRight, {-1, 0, 0}},
      {ScreenOrientation::AutoRotation, {-1, 0, 0}},  // not a screen orientation: keeps the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.orientation));
    runtime->SetScreen({540, 1170}, c.orientation);
    runtime->Update(0.02);
    const IArFrame& frame = runtime->Frame();
    EXPECT_EQ(frame.CameraPose(), view);
    EXPECT_LT(glm::distance(frame.SensorPose().Right(), view.rotation * c.sensorRightInView),
              1e-5f);
    EXPECT_LT(glm::distance(frame.SensorPose().Forward(), view.Forward()), 1e-5f);
  }
  EXPECT_EQ(runtime->Frame().Orientation(), ScreenOrientation::LandscapeRight);
}

TEST(Session, FollowsTheWorldsCameraPathUnlessPosed) {
  auto runtime = MakeRuntime();
  runtime->Update(2.5);
  EXPECT_TRUE(runtime->FollowsCameraPath());
  EXPECT_EQ(runtime->Frame().CameraPose(), runtime->GetCameraPath().Evaluate(2.5));
  const Pose posed{{1, 1, 1}, math::Euler(0, 45, 0)};
  runtime->SetCameraPose(posed);
  runtime->Update(1.0);
  EXPECT_EQ(runtime->Frame().CameraPose(), posed);
  runtime->FollowCameraPath();
  runtime->Update(1.0);
  EXPECT_EQ(runtime->Frame().CameraPose(), runtime->GetCameraPath().Evaluate(4.5));
  EXPECT_EQ(runtime->Frame().TimestampNs(), VimbraRuntime::kClockOriginNs + 4'500'000'000);
  // A broken frame time does not move the clock (but still makes a frame).
  for (double bad : {-1.0, std::nan(""), double(INFINITY)}) runtime->Update(bad);
  EXPECT_EQ(runtime->Time(), 4.5);
}

TEST(Session, IntrinsicsOfTextureImageAndDepth) {
  auto runtime = MakeRuntime(VimbraRuntime::Options{});
  const IArFrame& frame = runtime->Frame();
  const CameraIntrinsics texture = frame.TextureIntrinsics();
  EXPECT_EQ(texture.ImageDimensions, Vec2i(640, 480));
  EXPECT_EQ(texture.FocalLength, Vec2(500, 500));
  // The depth intrinsics are the texture's scaled to the depth size, as the depth source derives
  // them; the camera image's own pixel intrinsics differ from the texture's by less than one
  // depth pixel (four camera pixels), the price of laying the texture out by the depth images.
  EXPECT_EQ(runtime->CurrentFrame().DepthIntrinsics(), ScaleIntrinsics(texture, {160, 120}));
  const CameraIntrinsics image = frame.ImageIntrinsics();
  EXPECT_NEAR(image.PrincipalPoint.x, texture.PrincipalPoint.x, 4.0f);
  EXPECT_NEAR(image.PrincipalPoint.y, texture.PrincipalPoint.y, 4.0f);
  EXPECT_NEAR(image.FocalLength.x, texture.FocalLength.x, 0.01f * texture.FocalLength.x);
}

}  // namespace
}  // namespace kelvaron::vimbra
