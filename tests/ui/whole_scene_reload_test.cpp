// The avatar scene's Reset reloads the active scene (the base scene) as a whole, not additively:
// the app comes back as it started, with one shell, its start demo loaded, and nothing of the old
// run left over.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_shell_fixture.hpp"
#include "backends/physics/bullet_physics_world.hpp"
#include "depth/notice_helper.hpp"
#include "interaction/avatar_scene_controller.hpp"
#include "ui/demo_catalog.hpp"
#include "ui/loading_spinner.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron::testing {
namespace {

namespace fs = std::filesystem;

class WholeSceneReloadTest : public AppShellFixture {
 protected:
  WholeSceneReloadTest() {
    const fs::path shipped = engine.GetAssets().Root();
    for (const auto& entry : fs::directory_iterator(shipped))
      if (entry.path().filename() != "scenes")
        fs::create_directory_symlink(entry.path(), files.Path() / entry.path().filename());
    fs::create_directories(files.Path() / "scenes" / "demos");
    fs::create_symlink(shipped / "scenes" / "base.json", files.Path() / "scenes" / "base.json");
    UseTempAssets();
  }
  BulletPhysicsWorld physics{engine};
};

TEST_F(WholeSceneReloadTest, ResetBringsTheAppBackWithOneShell) {
  files.Write("scenes/demos/occlusion.json",
              R"({"name": "Occlusion", "objects": [{"name": "Avatar Scene",
                  "components": [{"type": "AvatarSceneController"}]}]})");
  Scene* base = nullptr;
  ASSERT_EQ(engine.LoadScene("base", &base), "");
  engine.SetActiveScene(base);
  Frames(3);
  ASSERT_EQ(SceneSwitcher::Instance->CurrentScene(), "Occlusion");
  auto* controller = engine.FindObjectOfType<AvatarSceneController>();
  ASSERT_NE(controller, nullptr);

  controller->ResetWholeScene();
  Frames(5);
  EXPECT_FALSE(base->IsLoaded());
  Scene* reloaded = engine.ActiveScene();
  ASSERT_NE(reloaded, nullptr);
  EXPECT_NE(reloaded, base);
  EXPECT_EQ(reloaded->Name(), base->Name());
  ASSERT_TRUE(SceneSwitcher::Instance);
  EXPECT_EQ(SceneSwitcher::Instance->CurrentScene(), "Occlusion");
  EXPECT_EQ(engine.FindObjectsOfType<SceneSwitcher>().size(), 1u);
  EXPECT_EQ(engine.FindObjectsOfType<DemoCatalog>().size(), 1u);
  EXPECT_EQ(engine.FindObjectsOfType<NoticeHelper>().size(), 1u);
  EXPECT_EQ(engine.FindObjectsOfType<AvatarSceneController>().size(), 1u);
  EXPECT_EQ(engine.LoadedScenes().size(), 2u);  // the base scene and its start demo
  Seconds(2);
  EXPECT_FALSE(LoadingSpinner::Instance->GetObject().ActiveSelf());
  EXPECT_EQ(log.Count(LogLevel::Error), 0)
      << (log.Messages(LogLevel::Error).empty() ? "" : log.Messages(LogLevel::Error)[0]);
}

}  // namespace
}  // namespace kelvaron::testing
