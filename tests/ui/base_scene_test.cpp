#include <gtest/gtest.h>

#include "app_shell_fixture.hpp"
#include "backends/physics/bullet_physics_world.hpp"
#include "engine/ui/text.hpp"
#include "ui/carousel_movement.hpp"
#include "ui/debug_panel.hpp"
#include "ui/loading_spinner.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron::testing {
namespace {

class BaseSceneTest : public AppShellFixture {
 protected:
  BulletPhysicsWorld physics{engine};
};

// The shipped base scene, driven by a scripted swipe on the carousel.
TEST_F(BaseSceneTest, TheCarouselPicksADemoFromTheBaseScene) {
  Scene* base = nullptr;
  ASSERT_EQ(engine.LoadScene("base", &base), "");
  engine.SetActiveScene(base);
  Script(R"({ "frame": 5, "drag": { "from": [400, 1100], "to": [0, 1100], "frames": 20 } },
            { "frame": 60, "capture": "after-swipe" })");
  Seconds(1);
  Text* caption = engine.Find("SceneLabelPortrait")->GetComponent<Text>();
  // 400 pixels to the left turn the ring 8 degrees; it settles on the third item.
  EXPECT_EQ(caption->Content, "Fog");
  EXPECT_EQ(engine.FindObjectOfType<CarouselMovement>()->DestinyRotation(), 9.0f);
  EXPECT_EQ(bridge.HapticTicks() >= 3, true);
  ASSERT_NE(DebugPanel::Instance(), nullptr);
  EXPECT_TRUE(DebugPanel::Instance()->ShowDebugOverlay);
  EXPECT_EQ(ui.Gui().Labels().size(), 1u);  // the frame-time readout
  EXPECT_FALSE(ui.DrawList().quads.empty());

  Seconds(6.5f);
  EXPECT_EQ(log.Count("Switching to scene: Fog"), 1);
  EXPECT_TRUE(log.Contains("Cannot switch to scene \"Fog\": no such scene"));
  EXPECT_TRUE(SceneSwitcher::Instance->SceneChangeComplete());
  EXPECT_EQ(engine.ActiveScene(), base);
  Seconds(1);
  EXPECT_FALSE(LoadingSpinner::Instance->GetObject().ActiveSelf());
  EXPECT_EQ(log.Count(LogLevel::Error), 0)
      << (log.Messages(LogLevel::Error).empty() ? "" : log.Messages(LogLevel::Error)[0]);
}

}  // namespace
}  // namespace kelvaron::testing
