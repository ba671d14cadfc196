/*
 * Exercises small UI helpers on an engine that the tests step by hand in 20 ms frames. Each test
 * builds its objects, calls a helper or lets frames run, then reads back alpha, colour, active
 * state or screen position. The balloon's fades run as engine sequences, so those tests depend on
 * exact frame counts. The button and visibility tests run no frame at all and expect the effect as
 * soon as the call returns.
 */
#include <gtest/gtest.h>

#include "app_shell_fixture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_layout.hpp"
#include "shared/button_interaction.hpp"
#include "ui/haptic_manager.hpp"
#include "ui/help_balloon_controller.hpp"
#include "ui/toggle_ui_visibility.hpp"

namespace kelvaron::testing {
namespace {

// gtest builds a new fixture for each test, so bridge counters and frame numbers do not carry
// over.
class WidgetsTest : public AppShellFixture {};

TEST_F(WidgetsTest, HapticTicksReuseTheBridgeObjects) {
  EXPECT_TRUE(HapticManager::HapticFeedback());
  EXPECT_TRUE(HapticManager::HapticFeedback());
  EXPECT_TRUE(HapticManager::HapticFeedback());
  EXPECT_EQ(bridge.HapticTicks(1), 3);  // VIRTUAL_KEY
  // Three ticks cost one static field read and one activity request, so what was looked up must be
  // kept between calls.
  EXPECT_EQ(bridge.StaticFieldReads(), 1);
  EXPECT_EQ(bridge.ActivityRequests(), 1);
  // A new bridge (a new activity) is fetched again rather than ticking a view that is gone.
  {
    // The newer bridge takes the place of the fixture's one, which does not come back when this
    // block ends: the last call fails although `bridge` still exists.
    DesktopAndroidBridge other(engine);
    EXPECT_TRUE(HapticManager::HapticFeedback());
    EXPECT_EQ(other.HapticTicks(), 1);
  }
  EXPECT_FALSE(HapticManager::HapticFeedback());  // no bridge at all now
}

TEST_F(WidgetsTest, ABalloonHiddenByATapRunsOneHideSequence) {
  auto* balloon = Build("Balloon", [](SceneObject& o) {
                    o.AddComponent<CanvasGroup>();
                    o.AddComponent<HelpBalloonController>()->HideOnTap = true;
                  })->GetComponent<HelpBalloonController>();
  // The finger stays down from frame 2 to frame 12, so both counts below are taken during the same
  // touch.
  Script(R"({ "frame": 2, "touch": { "phase": "began", "position": [10, 10] } },
            { "frame": 12, "touch": { "phase": "ended" } })");
  Frames(2);
  EXPECT_FALSE(balloon->Showing());
  EXPECT_EQ(engine.Sequences().RunningCount(balloon), 1u);
  Frames(5);
  EXPECT_EQ(engine.Sequences().RunningCount(balloon), 1u);  // the touch goes on, no new sequence
  Seconds(0.5f);
  EXPECT_EQ(balloon->GetComponent<CanvasGroup>()->Alpha, 0.0f);
  EXPECT_EQ(engine.Sequences().RunningCount(balloon), 0u);
}

TEST_F(WidgetsTest, ABalloonFadingInCountsAsShowingOnlyWhenDone) {
  auto* balloon = Build("Balloon", [](SceneObject& o) {
                    o.AddComponent<CanvasGroup>();
                    auto* b = o.AddComponent<HelpBalloonController>();
                    b->FadeInOnStart = true;
                  })->GetComponent<HelpBalloonController>();
  auto* group = balloon->GetComponent<CanvasGroup>();
  // Already transparent before any frame has run, so the balloon does not flash up ahead of its
  // fade.
  EXPECT_EQ(group->Alpha, 0.0f);
  Frames(10);  // 2 x 0.2 s
  EXPECT_NEAR(group->Alpha, 0.4f, 1e-4f);
  // 26 frames at 0.04 each would make 1.04; the exact comparison with 1 shows that the fade stops
  // at full opacity.
  Frames(16);
  EXPECT_EQ(group->Alpha, 1.0f);
  balloon->FadeOut();
  // No frame has passed since FadeOut, so Showing turns false when the fade begins, not when it
  // ends.
  EXPECT_FALSE(balloon->Showing());
  Seconds(0.6f);
  EXPECT_EQ(group->Alpha, 0.0f);
  balloon->FadeIn();
  // 24 frames bring the alpha to about 0.96; the 25th completes it and ends the sequence.
  Frames(24);
  EXPECT_FALSE(balloon->Showing()) << "nearly opaque, but the sequence has not finished";
  Frames(1);
  EXPECT_TRUE(balloon->Showing());
  EXPECT_EQ(group->Alpha, 1.0f);
}

TEST_F(WidgetsTest, ABalloonFollowsItsAnchorOnTheScreen) {
  SceneObject* canvas = Create("Canvas");
  canvas->AddComponent<Canvas>();
  SceneObject* anchor = Create("Anchor");
  anchor->GetTransform().SetParent(&canvas->GetTransform(), false);
  anchor->AddComponent<RectTransform>()->AnchoredPosition = {100, 200};
  HelpBalloonController* balloon = nullptr;
  SceneObject* root = Build("Balloon", [&](SceneObject& o) {
    o.GetTransform().SetParent(&canvas->GetTransform(), false);
    o.AddComponent<RectTransform>();
    o.GetTransform().SetLocalScale({2, 2, 1});
    balloon = o.AddComponent<HelpBalloonController>();
    balloon->BalloonPosition = anchor;
    balloon->PositionOffset = {10, -5};
  });
  SceneObject* bubble = Create("Bubble");
  bubble->GetTransform().SetParent(&root->GetTransform(), false);
  bubble->AddComponent<RectTransform>();
  Frames(1);
  Vec2 screen = engine.GetInput().ScreenSize();
  auto at = ui_layout::PivotScreenPosition(*bubble, screen);
  ASSERT_TRUE(at);
  // Half of the 540 x 1170 screen, plus the anchor's (100, 200), plus the offset (10, -5) doubled
  // by the balloon's scale of 2: (390, 775).
  EXPECT_NEAR(at->x, 270 + 100 + 20, 1e-3f);
  EXPECT_NEAR(at->y, 585 + 200 - 10, 1e-3f);
}

TEST_F(WidgetsTest, ButtonInteractionGreysTheCaptionAndLocksTheButton) {
  SceneObject* o = Create("PlaceButton");
  auto* button = o->AddComponent<Button>();
  auto* interaction = o->AddComponent<ButtonInteraction>();
  SceneObject* caption = Create("Caption");
  caption->GetTransform().SetParent(&o->GetTransform());
  auto* text = caption->AddComponent<Text>();
  // The caption was attached after ButtonInteraction was added, so it cannot have been looked up
  // at that moment.
  interaction->DisableButton();
  EXPECT_FALSE(button->Enabled());
  EXPECT_EQ(text->Color, Color(150 / 255.0f, 150 / 255.0f, 150 / 255.0f, 1));
  interaction->EnableButton();
  EXPECT_TRUE(button->Enabled());
  EXPECT_EQ(text->Color, Color(0, 0, 0, 1));
}

TEST_F(WidgetsTest, UiVisibilityHidesButtonsSlidersAndTheCarousel) {
  SceneObject* b = Create("Button");
  b->AddComponent<Image>();
  b->AddComponent<Button>();
  SceneObject* label = Create("Label");
  label->GetTransform().SetParent(&b->GetTransform());
  SceneObject* idle = Create("IdleButton");  // inactive buttons count too
  idle->AddComponent<Image>();
  idle->AddComponent<Button>();
  idle->SetActive(false);
  SceneObject* slider = Create("Slider");
  slider->AddComponent<Slider>();
  SceneObject* carousel = Create("Carousel UI");
  auto* toggle = Create("Toggle")->AddComponent<ToggleUIVisibility>();
  toggle->CarouselCanvases = {carousel};

  // Buttons are hidden through their image's alpha and by deactivating their children, while
  // sliders and the listed carousel canvases are deactivated themselves.
  toggle->AllUIVisible(false);
  EXPECT_EQ(b->GetComponent<Image>()->Color.a, 0.0f);
  EXPECT_EQ(idle->GetComponent<Image>()->Color.a, 0.0f);
  EXPECT_FALSE(label->ActiveSelf());
  EXPECT_FALSE(slider->ActiveSelf());
  EXPECT_FALSE(carousel->ActiveSelf());
  // The label, slider and carousel are inactive by now, so showing them again has to reach
  // inactive objects too.
  toggle->AllUIVisible(true);
  EXPECT_EQ(b->GetComponent<Image>()->Color.a, 1.0f);
  EXPECT_TRUE(label->ActiveSelf() && slider->ActiveSelf() && carousel->ActiveSelf());
  // Only the carousel canvases follow this call; the slider keeps its state.
  toggle->CarouselVisible(false);
  EXPECT_FALSE(carousel->ActiveSelf());
  EXPECT_TRUE(slider->ActiveSelf());
}

}  // namespace
}  // namespace kelvaron::testing
