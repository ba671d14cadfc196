/*
 * Exercises the desktop replacements for phone features: the Android bridge, app services, mouse
 * as touch, screen turning and flying by keys. The bridge and the app services are reached as
 * engine services, while the others are driven directly on the engine's input with hand-fed
 * positions, keys and time steps, so no window is needed.
 */
#include <gtest/gtest.h>

#include "backends/desktop/android_bridge.hpp"
#include "backends/desktop/app_services.hpp"
#include "backends/desktop/fly_controls.hpp"
#include "backends/desktop/mouse_touch.hpp"
#include "backends/desktop/screen_orientation.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::testing {
namespace {

class PlatformStandInsTest : public EngineFixture {};

TEST_F(PlatformStandInsTest, TheBridgeCountsHapticTicksOfTheActivityView) {
  DesktopAndroidBridge bridge(engine);
  // Constructing the bridge is enough to register it as the engine's service.
  ASSERT_EQ(engine.Service<IAndroidBridge>(), &bridge);
  int key = -1;
  ASSERT_TRUE(bridge.GetStaticInt("android.view.HapticFeedbackConstants", "VIRTUAL_KEY", key));
  EXPECT_EQ(key, 1);
  EXPECT_FALSE(bridge.GetStaticInt("android.view.HapticFeedbackConstants", "NOPE", key));
  auto view = bridge.CurrentActivity()->GetObjectField(kActivityPlayerViewField);
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->CallBool("performHapticFeedback", key));
  EXPECT_TRUE(view->CallBool("performHapticFeedback", key));
  // An unknown method returns false and adds no tick, so the count below stays at 2.
  EXPECT_FALSE(view->CallBool("somethingElse", key));
  EXPECT_EQ(bridge.HapticTicks(), 2);
  // With an argument, only ticks of that feedback constant are counted.
  EXPECT_EQ(bridge.HapticTicks(key), 2);
}

TEST_F(PlatformStandInsTest, AppServicesLogUrlsAndQuitTheEngine) {
  DesktopAppServices app(engine, files.Path().string() + "/data/");
  ASSERT_EQ(engine.Service<IAppServices>(), &app);
  app.OpenUrl("https://example.org/depth");
  EXPECT_TRUE(log.Contains("Opening URL: https://example.org/depth"));
  app.SetSleepTimeout(SleepTimeout::NeverSleep);
  EXPECT_EQ(app.GetSleepTimeout(), SleepTimeout::NeverSleep);
  // The folder was passed with a trailing slash, and the path comes back without it.
  EXPECT_EQ(app.PersistentDataPath(), files.Path().string() + "/data");
  EXPECT_TRUE(std::filesystem::is_directory(app.PersistentDataPath()));
  // Checked first, so that the true below can only come from Quit.
  EXPECT_FALSE(engine.QuitRequested());
  app.Quit();
  EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(PlatformStandInsTest, TheMouseIsThePrimaryTouch) {
  Input& input = engine.GetInput();
  MouseTouch mouse;
  auto frame = [&](Vec2 p, bool down) {
    // BeginFrame has to come before the mouse update, as a new frame is what turns Began into
    // Stationary and drops an ended touch.
    input.BeginFrame();
    mouse.Update(input, p, down);
    return input.Touches();
  };
  EXPECT_TRUE(frame({1, 1}, false).empty());
  EXPECT_EQ(frame({10, 10}, true).at(0).phase, TouchPhase::Began);
  EXPECT_EQ(frame({10, 10}, true).at(0).phase, TouchPhase::Stationary);
  auto moved = frame({14, 7}, true).at(0);
  EXPECT_EQ(moved.phase, TouchPhase::Moved);
  EXPECT_EQ(moved.deltaPosition, Vec2(4, -3));
  // The mouse moves and lets go in the same frame, and the release wins: the phase is Ended, not
  // Moved.
  EXPECT_EQ(frame({20, 7}, false).at(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(frame({20, 7}, false).empty());
  EXPECT_EQ(input.MousePosition(), Vec2(20, 7));
}

TEST_F(PlatformStandInsTest, TurningTheScreenSwapsItsSides) {
  Input& input = engine.GetInput();
  input.SetScreenSize(540, 1170);
  ScreenOrientation o = ScreenOrientation::Portrait;
  std::vector<Vec2> sizes;
  // Each step is a quarter turn, so the sides swap every time and four steps lead back to
  // portrait.
  for (int i = 0; i < 4; ++i) {
    o = NextScreenOrientation(o);
    TurnScreen(input, o);
    sizes.push_back(input.ScreenSize());
  }
  EXPECT_EQ(o, ScreenOrientation::Portrait);
  EXPECT_EQ(sizes, (std::vector<Vec2>{{1170, 540}, {540, 1170}, {1170, 540}, {540, 1170}}));
}

TEST_F(PlatformStandInsTest, KeysFlyThePhone) {
  Input& input = engine.GetInput();
  FlyControls fly;
  // With no key held, Update returns false to say that the pose did not change.
  EXPECT_FALSE(fly.Update(input, 0.5f));
  input.PressKey("W");
  ASSERT_TRUE(fly.Update(input, 0.5f));
  // Forward is +Z at one unit a second, so half a second moves 0.5.
  EXPECT_NEAR(glm::distance(fly.GetPose().position, Vec3(0, 0, 0.5f)), 0, 1e-5f);
  // W is released first, or the turn would also carry the phone forward.
  input.ReleaseKey("W");
  input.PressKey("RightArrow");
  fly.Update(input, 1.5f);  // a quarter turn to the right: forward becomes +X
  input.ReleaseKey("RightArrow");
  input.PressKey("W");
  fly.Update(input, 1.0f);
  EXPECT_NEAR(glm::distance(fly.GetPose().position, Vec3(1, 0, 0.5f)), 0, 1e-4f);
}

}  // namespace
}  // namespace kelvaron::testing
