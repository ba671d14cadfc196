// The shipped base scene on a folder of demo scenes: the carousel's items come from the files,
// the app opens on the first demo, and a finger on the ring switches demos.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_shell_fixture.hpp"
#include "backends/physics/bullet_physics_world.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/ui/text.hpp"
#include "ui/carousel_movement.hpp"
#include "ui/debug_panel.hpp"
#include "ui/demo_catalog.hpp"
#include "ui/loading_spinner.hpp"
#include "ui/scene_button.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron::testing {
namespace {

namespace fs = std::filesystem;

class BaseSceneTest : public AppShellFixture {
 protected:
  // An asset root that is the shipped one except for its demo scenes, which the test writes.
  BaseSceneTest() {
    const fs::path shipped = engine.GetAssets().Root();
    for (const auto& entry : fs::directory_iterator(shipped))
      if (entry.path().filename() != "scenes")
        fs::create_directory_symlink(entry.path(), files.Path() / entry.path().filename());
    fs::create_directories(files.Path() / "scenes" / "demos");
    fs::create_symlink(shipped / "scenes" / "base.json", files.Path() / "scenes" / "base.json");
    UseTempAssets();
  }
  void Demo(const std::string& file, const std::string& text) {
    files.Write("scenes/demos/" + file, text);
  }
  void LoadBase() {
    ASSERT_EQ(engine.LoadScene("base", &base), "");
    engine.SetActiveScene(base);
    catalog = engine.FindObjectOfType<DemoCatalog>();
    ASSERT_NE(catalog, nullptr);
  }
  std::string Caption() { return engine.Find("SceneLabelPortrait")->GetComponent<Text>()->Content; }
  // A finger dragged across the carousel strip: 225 pixels turn the ring by one item.
  void Drag(int frame, int items) {
    const int from = 270 + 112 * items, to = 270 - 113 * items;
    Script("{ \"frame\": " + std::to_string(frame) + ", \"drag\": { \"from\": [" +
           std::to_string(from) + ", 1100], \"to\": [" + std::to_string(to) +
           ", 1100], \"frames\": 10 } }");
  }

  BulletPhysicsWorld physics{engine};
  Scene* base = nullptr;
  DemoCatalog* catalog = nullptr;
};

TEST_F(BaseSceneTest, TheRingHasACardPerDemoFileAndTheAppOpensOnTheFirst) {
  Demo("beta.json", R"({"name": "Beta", "caption": "Beta Test", "color": [0.9, 0.1, 0.1],
                        "tour": {"frames": 5}, "objects": [{"name": "BetaThing"}]})");
  Demo("alpha.json", R"({"name": "Alpha", "objects": [{"name": "AlphaThing"}]})");
  Demo("occlusion.json", R"({"name": "Occlusion", "objects": [{"name": "OcclusionThing"}]})");
  Demo("notes.txt", "not a scene");
  LoadBase();

  // The base scene's order puts Occlusion first; the others follow by file name.
  const auto& demos = catalog->Demos();
  ASSERT_EQ(demos.size(), 3u);
  const char* names[] = {"Occlusion", "Alpha", "Beta"};
  const char* captions[] = {"Occlusion", "Alpha", "Beta Test"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(demos[i].name, names[i]);
    SceneObject* item = demos[i].item.Get();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), "quad");
    EXPECT_NEAR(CarouselMovement::Wrap(item->GetTransform().Parent()->LocalEulerAngles().y),
                -4.5f * i, 1e-3f);
    auto* button = item->GetComponent<SceneButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->SceneName, names[i]);
    EXPECT_EQ(button->SceneLabel, captions[i]);
    // Each card shows its own picture.
    auto renderers = item->GetComponentsInChildren<Renderer>();
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_NE(renderers[0]->GetMaterial()->GetTexture("_MainTex"), nullptr);
  }
  EXPECT_NEAR(demos[2].color.r, 0.9f, 1e-6f);

  // The start scene loads at the end of the first frame.
  Frames(3);
  EXPECT_EQ(SceneSwitcher::Instance->CurrentScene(), "Occlusion");
  EXPECT_NE(engine.Find("OcclusionThing"), nullptr);
  EXPECT_EQ(Caption(), "Occlusion");
  ASSERT_NE(DebugPanel::Instance(), nullptr);
  EXPECT_EQ(ui.Gui().Labels().size(), 1u);  // the frame-time readout
  EXPECT_FALSE(ui.DrawList().quads.empty());

  // A drag one item to the left brings the second card to the centre; it loads after the ring
  // has rested on it for one to two windows of three seconds.
  Drag(10, 1);
  Seconds(1);
  EXPECT_EQ(Caption(), "Alpha");
  EXPECT_EQ(engine.FindObjectOfType<CarouselMovement>()->DestinyRotation(), 4.5f);
  EXPECT_GE(bridge.HapticTicks(), 2);
  Seconds(6.5f);
  EXPECT_EQ(log.Count("Switching to scene: Alpha"), 1);
  EXPECT_EQ(SceneSwitcher::Instance->CurrentScene(), "Alpha");
  EXPECT_EQ(engine.Find("OcclusionThing"), nullptr);
  EXPECT_NE(engine.Find("AlphaThing"), nullptr);
  EXPECT_EQ(engine.ActiveScene(), base);
  Seconds(1);
  EXPECT_FALSE(LoadingSpinner::Instance->GetObject().ActiveSelf());
  EXPECT_EQ(log.Count(LogLevel::Error), 0)
      << (log.Messages(LogLevel::Error).empty() ? "" : log.Messages(LogLevel::Error)[0]);
}

TEST_F(BaseSceneTest, ADemoThatFailsToLoadIsLoggedAndTheSwitcherIsReadyAgain) {
  Demo("occlusion.json", R"({"name": "Occlusion", "objects": [{"name": "OcclusionThing"}]})");
  Demo("broken.json", R"({"name": "Broken", "objects": [{"name": "X",
                          "components": [{"type": "NoSuchComponent"}]}]})");
  Demo("garbled.json", "{ this is not JSON");
  LoadBase();
  // A file that cannot be read is still listed, by its file name, so choosing it shows the
  // failure.
  ASSERT_EQ(catalog->Demos().size(), 3u);
  EXPECT_EQ(catalog->Demos()[1].name, "Broken");
  EXPECT_EQ(catalog->Demos()[2].name, "garbled");
  EXPECT_FALSE(catalog->Demos()[2].error.empty());
  EXPECT_TRUE(log.Contains("garbled.json: not valid JSON"));

  Frames(3);
  Drag(5, 1);
  Seconds(7.5f);
  EXPECT_EQ(log.Count("Switching to scene: Broken"), 1);
  EXPECT_TRUE(log.Contains("Cannot switch to scene \"Broken\""));
  EXPECT_TRUE(log.Contains("NoSuchComponent"));
  EXPECT_TRUE(SceneSwitcher::Instance->SceneChangeComplete());
  EXPECT_EQ(SceneSwitcher::Instance->CurrentScene(), "");
  Seconds(1);
  EXPECT_FALSE(LoadingSpinner::Instance->GetObject().ActiveSelf());

  // Ready again: the next card loads as usual... and fails the same way, for a file that is not
  // JSON at all.
  Drag(engine.GetTime().FrameCount() + 2, 1);
  Seconds(7.5f);
  EXPECT_TRUE(log.Contains("Cannot switch to scene \"garbled\""));
  EXPECT_TRUE(SceneSwitcher::Instance->SceneChangeComplete());
  // Back to the first demo, which still loads.
  Drag(engine.GetTime().FrameCount() + 2, -2);
  Seconds(7.5f);
  EXPECT_EQ(SceneSwitcher::Instance->CurrentScene(), "Occlusion");
  EXPECT_NE(engine.Find("OcclusionThing"), nullptr);
}

}  // namespace
}  // namespace kelvaron::testing
