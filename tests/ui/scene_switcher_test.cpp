/*
 * Exercises SceneSwitcher against a small app shell: three generated scene files, a loading
 * spinner, and two container objects that live in the base scene. Requests go in through the start
 * scene, LoadScene or a SceneButton; frames are then run so that the spinner and the switcher can
 * finish, and the tests check which scenes and objects are left. The base scene stays the active
 * one while demo scenes come and go beside it. The fixture only sets things up, so a test has to
 * call Settle before it can rely on Alpha being loaded.
 */
#include <gtest/gtest.h>

#include "app_shell_fixture.hpp"
#include "core/math_ops.hpp"
#include "ui/loading_spinner.hpp"
#include "ui/scene_button.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron::testing {
namespace {

class SceneSwitcherTest : public AppShellFixture {
 protected:
  SceneSwitcherTest() {
    UseTempAssets();
    // Every object name starts with its scene's name, so Alpha holds AlphaThing and AlphaOther. A
    // search by name therefore also tells which scene an object came from.
    for (const char* name : {"Alpha", "Beta", "Gamma"})
      files.Write(std::string("scenes/") + name + ".json",
                  std::string(R"({ "name": ")") + name + R"(", "objects": [ { "name": ")" + name +
                      R"(Thing" }, { "name": ")" + name + R"(Other" } ] })");
    spinner = Build("Spinner", [](SceneObject& o) {
                o.AddComponent<CanvasGroup>();
                o.AddComponent<LoadingSpinner>();
              })->GetComponent<LoadingSpinner>();
    keep = Create("Keep");
    perDemo = Create("PerDemo");
    switcher = Build("Switcher", [&](SceneObject& o) {
                 auto* s = o.AddComponent<SceneSwitcher>();
                 s->StartScene = "Alpha";
                 s->ActiveObjectsContainer = keep;
                 // The two containers differ in lifetime: children of keep survive a switch,
                 // children of perDemo are destroyed by it.
                 s->ActiveObjectsToDestroy = perDemo;
               })->GetComponent<SceneSwitcher>();
  }
  // An unknown name gives a null scene and counts as not loaded, so this can be asked about a
  // scene that was never requested.
  bool Loaded(const std::string& name) const {
    Scene* s = engine.GetSceneByName(name);
    return s && s->IsLoaded();
  }
  // Runs until the switcher is ready again (a switch takes a few frames).
  void Settle() { Frames(5); }

  LoadingSpinner* spinner = nullptr;
  SceneSwitcher* switcher = nullptr;
  SceneObject* keep = nullptr;
  SceneObject* perDemo = nullptr;
};

TEST_F(SceneSwitcherTest, TheStartSceneLoadsAtTheEndOfTheFirstFrame) {
  EXPECT_EQ(SceneSwitcher::Instance.Get(), switcher);
  Frames(1);
  // Requested at the end of frame 1 and handed to the spinner; not loaded yet.
  EXPECT_FALSE(Loaded("Alpha"));
  EXPECT_TRUE(spinner->IsLoading());
  // The name changes only once the load is done; until then it is still empty.
  EXPECT_EQ(switcher->CurrentScene(), "");
  Frames(1);
  EXPECT_TRUE(Loaded("Alpha"));
  EXPECT_EQ(switcher->CurrentScene(), "Alpha");
  EXPECT_TRUE(switcher->SceneChangeComplete());
  EXPECT_EQ(engine.ActiveScene(), scene);
  EXPECT_EQ(switcher->BaseScene(), scene);
  EXPECT_NE(engine.Find("Keep"), nullptr);  // the first load unloads nothing
}

TEST_F(SceneSwitcherTest, SwitchesEmptyTheDemoContainerAndKeepTheBase) {
  Settle();
  Ref<SceneObject> kept = engine.Find("AlphaThing");
  Ref<SceneObject> alphaOther = engine.Find("AlphaOther");
  // Only AlphaThing is moved out of Alpha. AlphaOther stays behind as the counterpart that must
  // die with the scene; its Ref then tests false.
  switcher->MoveObjectToBase(kept);
  Create("KeptChild")->GetTransform().SetParent(&keep->GetTransform());
  SceneObject* original = Create("Original");
  original->GetTransform().SetRotation(math::Euler(0, 30, 0));
  // The all-zero quaternion is no valid rotation. The copy is expected to come out unrotated,
  // neither with that value nor with the original's 30 degrees.
  switcher->InstantiateForCurrentScene(*original, Vec3(1, 2, 3), Quat(0, 0, 0, 0));
  ASSERT_EQ(perDemo->GetTransform().ChildCount(), 1);
  Transform& copy = *perDemo->GetTransform().Child(0);
  EXPECT_EQ(copy.Position(), Vec3(1, 2, 3));
  EXPECT_NEAR(math::Angle(copy.Rotation(), Quat(1, 0, 0, 0)), 0, 1e-3f);

  // Alpha is visited a second time on purpose: its fresh load must not replace or remove the
  // AlphaThing kept from the first.
  for (const char* next : {"Beta", "Alpha", "Gamma"}) {
    switcher->LoadScene(next);
    Settle();
    EXPECT_EQ(switcher->CurrentScene(), next);
    EXPECT_EQ(engine.ActiveScene(), scene);
    EXPECT_EQ(perDemo->GetTransform().ChildCount(), 0);
    EXPECT_TRUE(kept) << "moved to the base, so it stays";
    EXPECT_FALSE(alphaOther) << "unloaded with its scene";
    EXPECT_EQ(LiveObjectsNamed("KeptChild"), 1);
  }
  EXPECT_FALSE(Loaded("Beta"));
  EXPECT_EQ(LiveObjectsNamed("BetaThing"), 0);
  EXPECT_EQ(kept->GetTransform().Parent(), &keep->GetTransform());
}

TEST_F(SceneSwitcherTest, RequestsDuringASwitchAreDropped) {
  Settle();
  switcher->LoadScene("Beta");
  // No frame runs between the two calls, so Beta is still pending here. Gamma is not queued for
  // later either, as the checks after Settle show.
  switcher->LoadScene("Gamma");
  Settle();
  EXPECT_EQ(switcher->CurrentScene(), "Beta");
  EXPECT_FALSE(Loaded("Gamma"));
  EXPECT_TRUE(switcher->SceneChangeComplete());
}

TEST_F(SceneSwitcherTest, TheCurrentSceneAgainOnlyFlashesTheSpinner) {
  Settle();
  // Five frames are enough for the switch but not for the spinner's fade, and the test needs it
  // hidden first to see it come back.
  Seconds(1);
  ASSERT_FALSE(spinner->GetObject().ActiveSelf());
  switcher->LoadScene("Alpha");
  EXPECT_TRUE(spinner->GetObject().ActiveSelf());  // shown, and already fading out
  Seconds(1);
  EXPECT_FALSE(spinner->GetObject().ActiveSelf());
  EXPECT_EQ(switcher->CurrentScene(), "Alpha");
  EXPECT_EQ(LiveObjectsNamed("AlphaThing"), 1);
}

TEST_F(SceneSwitcherTest, AnotherLoadedSceneLeavesTheSwitcherReady) {
  Settle();
  // Loading through the engine bypasses the switcher, so Beta is loaded without being the current
  // scene.
  ASSERT_EQ(engine.LoadScene("Beta"), "");
  switcher->LoadScene("Beta");
  EXPECT_TRUE(switcher->SceneChangeComplete());
  Seconds(1);
  EXPECT_FALSE(spinner->GetObject().ActiveSelf());
  EXPECT_FALSE(spinner->IsLoading());
  EXPECT_EQ(switcher->CurrentScene(), "Alpha");
}

TEST_F(SceneSwitcherTest, AnUnknownSceneKeepsTheCurrentDemo) {
  Settle();
  switcher->LoadScene("Nowhere");
  Settle();
  EXPECT_TRUE(log.Contains("Cannot switch to scene \"Nowhere\""));
  EXPECT_TRUE(switcher->SceneChangeComplete());
  EXPECT_EQ(switcher->CurrentScene(), "Alpha");
  EXPECT_TRUE(Loaded("Alpha"));
}

TEST_F(SceneSwitcherTest, SceneButtonsAskTheSwitcher) {
  Settle();
  auto* button = Create("Item")->AddComponent<SceneButton>();
  button->SceneName = "Gamma";
  Frames(1);
  button->Press();
  EXPECT_TRUE(log.Contains("Switching to scene: Gamma"));
  Settle();
  EXPECT_EQ(switcher->CurrentScene(), "Gamma");
  // The first press left a matching line in the log, which would make the last check fail.
  log.Clear();
  button->SceneName = "";
  button->Press();
  EXPECT_FALSE(log.Contains("Switching to scene"));
}

}  // namespace
}  // namespace kelvaron::testing
