#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app_shell_fixture.hpp"
#include "core/math_ops.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "ui/copy_6dof_transform.hpp"
#include "ui/debug_panel.hpp"
#include "ui/destroy_in_demo_scene.hpp"
#include "ui/fps_text.hpp"
#include "ui/hint_panel.hpp"
#include "ui/motion_stereo_estimation_toggle.hpp"
#include "ui/place_in_camera_space.hpp"

namespace kelvaron {

// A laser whose activity the test sets.
class FakeLaser : public Component, public LaserBeamState {
 public:
  bool HasLaserBeenTriggered() const override { return active; }
  bool active = false;
};

// A plane generator that remembers what its shadows were switched to.
class FakePlaneGenerator : public Component {
 public:
  void SetPlaneShadowsEnabled(bool on) { shadows = on ? 1 : 0; }
  // -1 means never called, which keeps a missing call apart from off (0) and on (1).
  int shadows = -1;
};
// Registered under the toggle's own constant, so the fake answers to the same method name if that
// constant changes.
KELVARON_REGISTER_CLASS(FakePlaneGenerator, [](auto& c) {
  c.Method(MotionStereoEstimationToggle::kPlaneShadowsMethod,
           &FakePlaneGenerator::SetPlaneShadowsEnabled);
})

namespace testing {
namespace {

class PanelsTest : public AppShellFixture {};

TEST_F(PanelsTest, HintPanelTimeline) {
  // The hint is given its panel but no reference to the laser, which it reaches by itself.
  auto* laser = Create("LaserBeam")->AddComponent<FakeLaser>();
  SceneObject* panel = Create("Panel");
  auto* image = panel->AddComponent<Image>();
  SceneObject* caption = Create("Caption");
  // As a child of the panel, the caption has to fade together with the panel's image.
  caption->GetTransform().SetParent(&panel->GetTransform());
  auto* text = caption->AddComponent<Text>();
  auto* hint = Create("Hint")->AddComponent<HintPanel>();
  hint->Panel = panel;

  // (seconds since start, alpha): shown 4 s, fading out to 5 s, hidden to 14 s, fading in to 15 s.
  // Each change of state takes effect a frame late, so the mid-fade samples get some slack.
  const std::pair<float, float> timeline[] = {
      {0.02f, 1},    {3.9f, 1},  {4.5f, 0.5f}, {5.2f, 0},     {13.8f, 0},
      {14.5f, 0.5f}, {15.2f, 1}, {18.8f, 1},   {19.5f, 0.5f}, {20.5f, 0}};
  float t = 0;
  for (auto [at, alpha] : timeline) {
    // Advances by the difference between samples: from 3.9 to 4.5 s is 0.6 s, or 30 frames.
    Seconds(at - t);
    t = at;
    // The one-second fade moves alpha by 0.02 a frame, so 0.12 allows about six frames of
    // accumulated lateness. Fully shown and fully hidden samples must match exactly.
    EXPECT_NEAR(hint->PanelAlpha(), alpha, alpha == 0.5f ? 0.12f : 0.0f) << "at " << at << " s";
    EXPECT_EQ(text->Color.a, image->Color.a);
  }
  EXPECT_EQ(text->Color.r, Text().Color.r);  // only the alpha changes

  // While the laser is in use the hint is gone; after it it stays gone for nine seconds.
  for (int i = 0; i < 1000 && hint->PanelAlpha() < 1; ++i) Frames(1);  // the next showing
  ASSERT_EQ(hint->PanelAlpha(), 1.0f);
  laser->active = true;
  // A single frame is enough: the laser hides the hint at once, without the one-second fade.
  Frames(1);
  EXPECT_EQ(hint->PanelAlpha(), 0.0f);
  EXPECT_EQ(hint->CurrentState(), HintState::Hide);
  Seconds(3);
  laser->active = false;
  // The nine seconds count from the release, not from the trigger: the hint is still hidden at 8.8
  // s although 11.8 s have passed since the laser came on. At 9.5 s it is halfway through its
  // fade-in.
  Seconds(8.8f);
  EXPECT_EQ(hint->PanelAlpha(), 0.0f);
  Seconds(0.7f);
  EXPECT_NEAR(hint->PanelAlpha(), 0.5f, 0.12f);
}

TEST_F(PanelsTest, FpsTextAtASteadyTwentyMilliseconds) {
  Create("Fps")->AddComponent<FpsText>();
  engine.GetTime().SetFixedFrameTime(0);
  for (int i = 0; i < 300; ++i) engine.Step(kFrameTime);
  const auto& labels = ui.Gui().Labels();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "20.0 ms, 50 fps");
  EXPECT_EQ(labels[0].rect, (Rect{0, 0, 540, 23}));  // 1170 / 50 in whole pixels
  EXPECT_EQ(labels[0].style.fontSize, 23);
  EXPECT_EQ(labels[0].style.textColor, Color(0, 0, 0.5f, 1));
  EXPECT_EQ(labels[0].style.alignment, TextAnchor::UpperLeft);
  EXPECT_FALSE(ui.DrawList().quads.empty());
}

// On a fixed frame clock the readout shows what frames really take, and says the clock is fixed.
TEST_F(PanelsTest, FpsTextMeasuresWallTimeUnderAFixedClock) {
  auto* fps = Create("Fps")->AddComponent<FpsText>();
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Frames(1);
  }
  const std::string text = fps->ReadoutText();
  EXPECT_NE(text.find(", clock fixed at 20.0 ms"), std::string::npos) << text;
  EXPECT_GT(std::stof(text), 25.0f) << "the 30 ms frames, not the 20 ms step: " << text;
}

TEST_F(PanelsTest, DebugPanelNeedsItsObjectsAndIsOneAtATime) {
  // There is no DebugButton or DebugConsole here, so this panel takes the path that logs the
  // missing objects and turns its overlay off.
  auto* panel = Create("Debug")->AddComponent<DebugPanel>();
  EXPECT_EQ(DebugPanel::Instance(), panel);
  UseTempAssets();
  files.Write(
      "scenes/debug2.json",
      R"({ "objects": [ { "name": "Debug2", "components": [ { "type": "DebugPanel" } ] } ] })");
  engine.LoadSceneAsync("debug2");  // during a frame, as demo scenes load
  Frames(1);
  EXPECT_EQ(LiveObjectsNamed("Debug2"), 0);
  EXPECT_TRUE(log.Contains(
      "Cannot find the debug panel in the scene. \nPlease copy DebugButton and DebugConsole from "
      "other scenes."));
  EXPECT_FALSE(panel->ShowDebugOverlay);
  // With the overlay off, Print writes nothing, not even to the log; the next test shows that it
  // does both when the objects exist.
  panel->Print("not shown");
  EXPECT_FALSE(log.Contains("not shown"));
}

TEST_F(PanelsTest, DebugPanelPrintsAndColours) {
  // The panel is handed no references; these object names are what connects it to its button and
  // console.
  auto* button = Create("DebugButton")->AddComponent<Image>();
  auto* console = Create("DebugConsole")->AddComponent<Text>();
  auto* panel = Create("Debug")->AddComponent<DebugPanel>();
  // Runs the panel's start-up before anything is printed.
  Frames(1);
  panel->Print("depth ready");
  EXPECT_EQ(console->Content, "depth ready");
  EXPECT_TRUE(log.Contains("depth ready"));
  panel->SetGreen();
  EXPECT_EQ(button->Color, Color(145 / 255.0f, 207 / 255.0f, 96 / 255.0f, 1));
  panel->SetRed();
  EXPECT_EQ(button->Color, Color(252 / 255.0f, 141 / 255.0f, 89 / 255.0f, 1));
}

TEST_F(PanelsTest, SmallComponents) {
  // Motion stereo toggle: the receiver mesh or the plane visuals' shadows.
  auto* planes = Create("Planes")->AddComponent<FakePlaneGenerator>();
  SceneObject* receiver = Create("Receiver");
  // Starting inactive, with the planes' shadows at -1, makes the first checks after the frame
  // prove that the toggle applied its initial state by itself.
  receiver->SetActive(false);
  auto* receiverMesh = receiver->AddComponent<FakePlaneGenerator>();
  auto* toggle = Create("Toggle")->AddComponent<MotionStereoEstimationToggle>();
  toggle->DetectedPlanes = planes;
  toggle->ShadowReceiverMeshComponent = receiverMesh;

  // Pose copying and attaching to the camera.
  SceneObject* source = Create("Source");
  source->GetTransform().SetPositionAndRotation({1, 2, 3}, math::Euler(10, 20, 30));
  SceneObject* follower = Create("Follower");
  follower->AddComponent<Copy6DofTransform>()->TransformSource = source;
  SceneObject* camera = Create("Main Camera");
  // The attached object is given no camera; this tag marks the one it should find.
  camera->SetTag("MainCamera");
  camera->AddComponent<Camera>();
  camera->GetTransform().SetPosition({0, 1, 0});
  SceneObject* attached = Create("Attached");
  attached->GetTransform().SetPosition({0, 1, 2});
  attached->AddComponent<PlaceInCameraSpace>();

  Frames(1);
  EXPECT_TRUE(receiver->ActiveSelf());
  EXPECT_EQ(planes->shadows, 0);
  // Turning motion stereo off swaps the two: the receiver mesh goes inactive and the planes take
  // over the shadows.
  toggle->MotionStereoToggle(false);
  EXPECT_FALSE(receiver->ActiveSelf());
  EXPECT_EQ(planes->shadows, 1);
  EXPECT_NEAR(glm::distance(follower->GetTransform().Position(), Vec3(1, 2, 3)), 0, 1e-5f);
  EXPECT_NEAR(math::Angle(follower->GetTransform().Rotation(), math::Euler(10, 20, 30)), 0, 1e-2f);
  EXPECT_EQ(attached->GetTransform().Parent(), &camera->GetTransform());
  // Attaching keeps the world position: under a camera at (0, 1, 0) the local position becomes (0,
  // 0, 2). Had the old local values been kept, the object would have moved to (0, 2, 2).
  EXPECT_NEAR(glm::distance(attached->GetTransform().Position(), Vec3(0, 1, 2)), 0, 1e-5f);
}

TEST_F(PanelsTest, DemoOnlyObjectsGoWhenTheirSceneIsLoadedIntoTheApp) {
  UseTempAssets();
  files.Write("scenes/demo.json", R"({ "name": "Demo", "objects": [
    { "name": "StandaloneCamera", "components": [ { "type": "DestroyInDemoScene" } ] },
    { "name": "Content" } ] })");
  // Carries the same component as StandaloneCamera, so the two differ only in the scene they
  // belong to.
  Build("LocalOnly", [](SceneObject& o) { o.AddComponent<DestroyInDemoScene>(); });
  engine.LoadSceneAsync("demo");  // as the scene switcher loads demos
  Frames(2);
  // The scene is loaded by its file name but looked up by the name written inside the file.
  ASSERT_NE(engine.GetSceneByName("Demo"), nullptr);
  EXPECT_EQ(LiveObjectsNamed("StandaloneCamera"), 0);
  // The unmarked neighbour survives, so the component removes its own object and not the whole
  // scene.
  EXPECT_EQ(LiveObjectsNamed("Content"), 1);
  EXPECT_EQ(LiveObjectsNamed("LocalOnly"), 1);  // its scene is the active one
}

}  // namespace
}  // namespace testing
}  // namespace kelvaron
