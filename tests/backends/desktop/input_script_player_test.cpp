/*
 * Plays small JSON input scripts against an engine and checks what components, UI controls and the
 * quit flag show on exact frames. Each test hands its events to Play, which parses them and builds
 * a player on the fixture's engine, then steps with Frames and reads back recorded touches, click
 * counts or the player's own state. Script frames count from 1 while recorded frames are indexed
 * from 0, so frame N is f[N - 1]. Tests that press controls load their scene first, then create
 * the player, then the UI system.
 */
#include <gtest/gtest.h>

#include "backends/desktop/input_script_player.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/hold_button.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron {

// Counts the clicks a scene binds to it.
class ClickCounter : public Component {
 public:
  void Count() { ++count; }
  int count = 0;
};
// Registration lets scene JSON name the type and bind an event to "Count" by its method name.
// TouchRecorder needs none because the tests add it from code.
KELVARON_REGISTER_CLASS(ClickCounter, [](auto& c) { c.Method("Count", &ClickCounter::Count); })

namespace testing {
namespace {

// The touches of each frame, as the components' frame hooks see them.
class TouchRecorder : public Component {
 public:
  // An entry is pushed even when no finger is down, so the index stays in step with the frame
  // number.
  void Update() override { frames.push_back(GetEngine().GetInput().Touches()); }
  std::vector<std::vector<Touch>> frames;
};

class InputScriptPlayerTest : public EngineFixture {
 protected:
  InputScriptPlayer& Play(const std::string& events) {
    auto script = ParseInputScript("{ \"events\": [\n" + events + "\n] }", "test.json");
    EXPECT_TRUE(script) << script.Error();
    player = std::make_unique<InputScriptPlayer>(engine, std::move(script.Value()));
    return *player;
  }
  // The UI system goes after the player, so that the UI sees the script's touches at once.
  void AddUi() { ui = std::make_unique<UiSystem>(engine); }

  // Members are destroyed in reverse order and before the base fixture's, so the UI system goes
  // first, then the player, while the engine both were built on still exists.
  std::unique_ptr<InputScriptPlayer> player;
  std::unique_ptr<UiSystem> ui;
};

TEST_F(InputScriptPlayerTest, TouchesReachTheFrameHooksWithTheirPhases) {
  auto* rec = Create("Recorder")->AddComponent<TouchRecorder>();
  // A touch without "finger" is finger 0. Frame 4 has no event on purpose, to show what happens to
  // fingers that are down and not mentioned.
  Play(R"({ "frame": 2, "touch": { "phase": "began", "position": [10, 20] } },
          { "frame": 3, "touch": [ { "phase": "moved", "position": [15, 20] },
                                   { "finger": 1, "phase": "began", "uv": [0.5, 0.5] } ] },
          { "frame": 5, "touch": [ { "phase": "ended" }, { "finger": 1, "phase": "cancelled" } ] })");
  Frames(6);
  const auto& f = rec->frames;
  ASSERT_EQ(f.size(), 6u);
  EXPECT_TRUE(f[0].empty());
  ASSERT_EQ(f[1].size(), 1u);
  EXPECT_EQ(f[1][0].phase, TouchPhase::Began);
  ASSERT_EQ(f[2].size(), 2u);
  EXPECT_EQ(f[2][0].phase, TouchPhase::Moved);
  EXPECT_EQ(f[2][0].deltaPosition, Vec2(5, 0));
  EXPECT_EQ(f[2][1].position, Vec2(270, 585));  // half of the 540 x 1170 screen
  // Nothing is scripted for frame 4, yet both fingers are still down and are reported as
  // stationary.
  ASSERT_EQ(f[3].size(), 2u);
  EXPECT_EQ(f[3][0].phase, TouchPhase::Stationary);
  EXPECT_EQ(f[4][0].phase, TouchPhase::Ended);
  // The "ended" event gives no position, so the touch ends where it last moved to.
  EXPECT_EQ(f[4][0].position, Vec2(15, 20));
  EXPECT_EQ(f[4][1].phase, TouchPhase::Canceled);
  // An ended or cancelled touch is reported for one frame and is gone in the next.
  EXPECT_TRUE(f[5].empty());
  EXPECT_TRUE(player->Finished());
}

TEST_F(InputScriptPlayerTest, TapsDragsKeysAndTimes) {
  auto* rec = Create("Recorder")->AddComponent<TouchRecorder>();
  Play(R"({ "time": 0.05, "tap": [100, 100] },
          { "frame": 5, "drag": { "from": [0, 1000], "to": [100, 1000], "frames": 4 } },
          { "frame": 12, "key": "Escape" })");
  // Key down and key up each show only briefly, so they are polled after every frame and gathered
  // here; looking once after the loop could miss both.
  bool escapeDown = false, escapeUp = false;
  for (int i = 0; i < 13; ++i) {
    Frames();
    escapeDown = escapeDown || engine.GetInput().GetKeyDown("Escape");
    escapeUp = escapeUp || engine.GetInput().GetKeyUp("Escape");
  }
  const auto& f = rec->frames;
  // 0.05 s falls in the third 0.02 s frame.
  EXPECT_EQ(f[2].at(0).phase, TouchPhase::Began);
  // A tap takes two frames, began and then ended, so it is over by frame 4 and finger 0 is free
  // for the drag at frame 5.
  EXPECT_EQ(f[3].at(0).phase, TouchPhase::Ended);
  EXPECT_EQ(f[4].at(0).phase, TouchPhase::Began);
  // A drag of 4 frames takes six in all: began at frame 5, four moves at frames 6 to 9, ended at
  // frame 10. Each move covers 100 / 4 = 25 pixels, so k = 2 gives x = 50 in f[6].
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(f[4 + k].at(0).phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(f[4 + k].at(0).position.x, 25.0f * k);
  }
  EXPECT_EQ(f[9].at(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(escapeDown);
  EXPECT_TRUE(escapeUp);
  EXPECT_FALSE(engine.GetInput().GetKey("Escape"));
}

// The longest drag a script may ask for is played a frame at a time, not expanded up front.
TEST_F(InputScriptPlayerTest, ALongDragHoldsOneStepAtATime) {
  auto* rec = Create("Recorder")->AddComponent<TouchRecorder>();
  // A million pixels in a million frames is one pixel a frame: frame 1 begins at 0 and frame 4 is
  // the third move, at x = 3.
  Play(R"({ "frame": 1, "drag": { "from": [0, 0], "to": [1000000, 0], "frames": 1000000 } })");
  for (int i = 0; i < 4; ++i) {
    Frames();
    EXPECT_LE(player->PendingSteps(), 1u);
  }
  ASSERT_EQ(rec->frames.size(), 4u);
  EXPECT_EQ(rec->frames[0].at(0).phase, TouchPhase::Began);
  EXPECT_EQ(rec->frames[3].at(0).phase, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(rec->frames[3].at(0).position.x, 3.0f);
  EXPECT_FALSE(player->Finished());
}

TEST_F(InputScriptPlayerTest, OrientationsCapturesAndQuit) {
  std::vector<std::string> captured;
  // The handler is installed before the first frame runs, so it is in place when the capture fires
  // at frame 2. Returning true reports success, which keeps the player from failing.
  Play(R"({ "frame": 1, "screenOrientation": "landscape-right" },
          { "frame": 1, "deviceOrientation": "FaceDown" },
          { "frame": 2, "capture": "first" },
          { "frame": 3, "quit": true })")
      .SetCaptureHandler([&](const std::string& name, std::string&) {
        captured.push_back(name);
        return true;
      });
  Frames(3);
  Input& input = engine.GetInput();
  EXPECT_EQ(input.Orientation(), ScreenOrientation::LandscapeRight);
  EXPECT_EQ(input.ScreenSize(), Vec2(1170, 540));  // turned, wider than tall
  EXPECT_EQ(input.GetDeviceOrientation(), DeviceOrientation::FaceDown);
  EXPECT_EQ(captured, std::vector<std::string>{"first"});
  EXPECT_TRUE(engine.QuitRequested());
  EXPECT_FALSE(player->Failed());
}

// A scene's button, pressed by real touches of the script and by name.
TEST_F(InputScriptPlayerTest, ScriptedTouchesPressSceneControls) {
  // The temporary asset folder must be in use before the scene is written, so that LoadScene finds
  // this file by its name.
  UseTempAssets();
  files.Write("scenes/buttons.json", R"({ "name": "Buttons", "objects": [
    { "name": "EventSystem", "components": [ { "type": "EventSystem" } ] },
    { "id": "counter", "name": "Counter", "components": [ { "id": "count", "type": "ClickCounter" } ] },
    { "name": "UI", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Go", "components": [
          { "type": "RectTransform", "settings": { "SizeDelta": [200, 100] } },
          { "type": "Image" },
          { "type": "Button", "settings": { "OnClick": [
              { "target": { "ref": "count" }, "method": "Count" } ] } } ] },
      { "name": "Fog", "components": [ { "type": "Slider" } ] },
      { "name": "Check", "components": [ { "type": "Toggle" } ] } ] } ] })");
  // LoadScene returns its error text, and an empty string means it succeeded.
  ASSERT_EQ(engine.LoadScene("buttons"), "");
  // The button sits at the centre of the 540 x 1170 screen, so the tap at (270, 585) hits it and
  // the one at (20, 20) does not. The drag begins on the button but lifts at y = 1100, outside it.
  // It lasts from frame 5 to frame 9, so the finger is up again before the press at frame 10.
  Play(R"({ "frame": 1, "tap": [270, 585] },
          { "frame": 3, "tap": [20, 20] },
          { "frame": 5, "drag": { "from": [270, 585], "to": [270, 1100], "frames": 3 } },
          { "frame": 10, "press": "Go" },
          { "frame": 11, "slider": "Fog", "value": 0.5 },
          { "frame": 12, "toggle": "Check", "on": false })");
  AddUi();
  Frames(13);
  // The tap and the press click; the tap beside it and the drag that leaves it do not.
  EXPECT_EQ(engine.Find("Counter")->GetComponent<ClickCounter>()->count, 2);
  // Setting the slider and the toggle by name at frames 11 and 12 leaves the selection on the
  // button.
  EXPECT_EQ(EventSystem::Current(engine)->CurrentSelectedObject(), engine.Find("Go"));
  EXPECT_FLOAT_EQ(engine.Find("Fog")->GetComponent<Slider>()->Value, 0.5f);
  EXPECT_FALSE(engine.Find("Check")->GetComponent<Toggle>()->IsOn);
  EXPECT_FALSE(player->Failed());
}

// A hold keeps the control pressed for its frames: a hold button reports each frame it is held,
// once it begins and once it ends; a hold of something that is no control fails with its line.
TEST_F(InputScriptPlayerTest, HoldsKeepAControlDown) {
  UseTempAssets();
  files.Write("scenes/hold.json", R"({ "name": "Hold", "objects": [
    { "name": "EventSystem", "components": [ { "type": "EventSystem" } ] },
    { "name": "Counters", "components": [ { "id": "held", "type": "ClickCounter" },
                                          { "id": "ends", "type": "ClickCounter" } ] },
    { "name": "UI", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Paint", "components": [
          { "type": "RectTransform", "settings": { "SizeDelta": [200, 100] } },
          { "type": "Image" },
          { "type": "HoldButton", "settings": {
              "OnHold": [ { "target": { "ref": "held" }, "method": "Count" } ],
              "OnPress": [ { "target": { "ref": "ends" }, "method": "Count" } ],
              "OnRelease": [ { "target": { "ref": "ends" }, "method": "Count" } ] } } ] } ] } ] })");
  ASSERT_EQ(engine.LoadScene("hold"), "");
  Play(R"({ "frame": 2, "hold": "Paint", "frames": 6 })");
  AddUi();
  // The two counters share one object and come back in scene order: index 0 is "held" and index 1
  // is "ends".
  auto counters = engine.Find("Counters")->GetComponents<ClickCounter>();
  // The hold starts at frame 2 and lasts 6 frames, so after frame 4 it is still in progress.
  Frames(4);
  EXPECT_TRUE(engine.Find("Paint")->GetComponent<HoldButton>()->IsHeld());
  Frames(8);
  EXPECT_EQ(counters[0]->count, 6) << "held from the frame the finger went down to the one it left";
  // Press and release both feed this counter, so 2 means one of each.
  EXPECT_EQ(counters[1]->count, 2);
  EXPECT_FALSE(engine.Find("Paint")->GetComponent<HoldButton>()->IsHeld());
  EXPECT_TRUE(player->Finished());

  // Leaving "frames" out and giving 0 are refused with the same message, while parsing and before
  // anything plays.
  for (const char* bad : {R"({ "frame": 1, "hold": "Paint" })", R"({ "frame": 1, "hold": "Paint", "frames": 0 })"}) {
    auto parsed = ParseInputScript(std::string("{ \"events\": [\n") + bad + "\n] }", "bad.json");
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.Error().find("bad.json:2: \"hold\" needs \"frames\""), std::string::npos)
        << parsed.Error();
  }
  // "Counters" is in the scene but carries no control, so the message differs from the one for a
  // name that matches nothing.
  Play(R"({ "frame": 1, "hold": "Counters", "frames": 3 })");
  Frames(2);
  EXPECT_TRUE(player->Failed());
  EXPECT_NE(player->Error().find("test.json:2: \"Counters\" is not a UI control"), std::string::npos)
      << player->Error();
}

TEST_F(InputScriptPlayerTest, UnplayableScriptsFailNamingTheLine) {
  struct Case {
    std::string events;
    std::string expected;
  };
  // "Plain" gives the scripts an object that exists but has no UI component, while "Nowhere"
  // matches no object at all.
  Create("Plain");
  const Case cases[] = {
      {R"({ "frame": 1, "press": "Nowhere" })",
       "test.json:2: no active UI control named \"Nowhere\""},
      {"{ \"frame\": 1, \"press\": \"Plain\" }",
       "test.json:2: \"Plain\" is not a button or a toggle"},
      {"{ \"frame\": 1, \"slider\": \"Plain\", \"value\": 1 }",
       "test.json:2: \"Plain\" is not a slider"},
      {"{ \"frame\": 1, \"tap\": [1, 1] },\n{ \"frame\": 1, \"touch\": { \"phase\": \"began\", "
       "\"position\": [2, 2] } }",
       "test.json:3: finger 0 is already down; end it before it begins again"},
      {"{ \"frame\": 2, \"touch\": { \"finger\": 4, \"phase\": \"moved\", \"position\": [2, 2] } }",
       "test.json:2: a touch moved but finger 4 is not down"},
  };
  for (const Case& c : cases) {
    // Without this, a message logged by an earlier case could satisfy the check below.
    log.Clear();
    Play(c.events);
    // Two frames are needed because the last case acts at frame 2.
    Frames(2);
    EXPECT_TRUE(player->Failed()) << c.events;
    EXPECT_EQ(player->Error(), c.expected);
    EXPECT_TRUE(log.Contains(c.expected));
    EXPECT_TRUE(engine.QuitRequested());
    player.reset();
    // Touches live in the engine's input, which outlasts each player. They are emptied here so
    // that a finger left down by one case does not carry over into the next.
    engine.GetInput().SetTouches({});
  }
}

// Input generated while the script plays, as the tour makes it: actions join at the next frame and
// fire at their own frames, drags included; with keep-going a failure is logged and play goes on.
TEST_F(InputScriptPlayerTest, AddedActionsPlayAndKeepGoingSurvivesFailures) {
  auto* rec = Create("Recorder")->AddComponent<TouchRecorder>();
  InputScriptPlayer& p = Play(R"({ "frame": 1, "key": "Space" })");
  // Without keep-going, the failed press at frame 4 would mark the player failed and ask the
  // engine to quit, as in the test above.
  p.SetKeepGoing(true);
  // The script's only action has played by now, so the added actions are what makes the player
  // unfinished again below.
  Frames(2);
  auto events = ParseInputScript(R"({ "events": [
    { "frame": 4, "press": "Nowhere" },
    { "frame": 4, "drag": { "from": [0, 1000], "to": [90, 1000], "frames": 3 } } ] })",
                                 "tour");
  ASSERT_TRUE(events);
  for (ScriptAction a : events->actions) {
    a.source = "tour";
    p.Add(std::move(a));
  }
  EXPECT_FALSE(p.Finished());
  // Added frame numbers count from the start of play, not from the moment of adding: with 2 frames
  // gone, frame 4 is the second of these six. The drag begins there, moves to x = 30, 60 and 90 in
  // frames 5 to 7, and ends at frame 8.
  Frames(6);
  const auto& f = rec->frames;
  ASSERT_EQ(f.size(), 8u);
  ASSERT_EQ(f[3].size(), 1u);  // frame 4
  EXPECT_EQ(f[3][0].phase, TouchPhase::Began);
  EXPECT_EQ(f[6][0].position, Vec2(90, 1000));
  EXPECT_EQ(f[7][0].phase, TouchPhase::Ended);
  EXPECT_TRUE(log.Contains("tour:2: no active UI control named \"Nowhere\""));
  EXPECT_FALSE(p.Failed());
  EXPECT_FALSE(engine.QuitRequested());
  EXPECT_TRUE(p.Finished());
}

}  // namespace
}  // namespace testing
}  // namespace kelvaron
