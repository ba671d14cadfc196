// The recorder as the shipped base scene wires it: its buttons record into the data folder, play
// the recording back with the carousel hidden, and return to the live world.
#include <gtest/gtest.h>

#include <filesystem>

#include "backends/vimbra/vimbra_engine_system.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/button.hpp"
#include "platform/ar/ar_session_component.hpp"
#include "recording/recorder.hpp"
#include "ui/app_shell_fixture.hpp"

namespace kelvaron::testing {
namespace {

class RecorderSceneTest : public AppShellFixture {
 protected:
  // Tiny camera and depth images and a single sensor thread keep each frame cheap. The principal
  // point is the centre of the 64 by 48 image and has to move with its size.
  RecorderSceneTest() {
    vimbra::VimbraRuntime::Options options;
    options.sensors.cameraSize = {64, 48};
    options.sensors.focalLength = {50, 50};
    options.sensors.principalPoint = {32, 24};
    options.sensors.depthSize = {32, 24};
    options.sensors.threads = 1;
    runtime = std::move(vimbra::VimbraRuntime::Create("room", options)).Value();
    arSystem = std::make_unique<vimbra::VimbraEngineSystem>(engine, *runtime);
  }
  // The runtime and its engine system are destroyed before the base class's engine, so the engine
  // must shut down here, while its components can still reach them.
  ~RecorderSceneTest() override { engine.Shutdown(); }

  // A failed assertion here returns from this helper only; the calling test goes on and reports
  // its later checks as well.
  void Press(const std::string& name) {
    SceneObject* o = engine.Find(name);
    ASSERT_TRUE(o && o->ActiveInHierarchy()) << name << " is not showing";
    ASSERT_TRUE(o->GetComponent<Button>()->Press()) << name;
  }
  // An object that does not exist counts as not showing, just like one hidden by an inactive
  // parent.
  bool Showing(const std::string& name) {
    SceneObject* o = engine.Find(name);
    return o && o->ActiveInHierarchy();
  }

  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  // Declared after the runtime it refers to, so that it is destroyed first.
  std::unique_ptr<vimbra::VimbraEngineSystem> arSystem;
};

TEST_F(RecorderSceneTest, TheBaseScenesButtonsRecordAndPlayBack) {
  Scene* base = nullptr;
  // An empty string means the scene loaded; otherwise the assertion prints the returned text.
  ASSERT_EQ(engine.LoadScene("base", &base), "");
  engine.SetActiveScene(base);
  Frames(2);
  SceneObject* session = engine.Find("DepthVimbraDeviceOnly(Clone)");
  ASSERT_TRUE(session && session->GetComponent<ArSessionComponent>());
  auto* recorder = engine.FindObjectOfType<Recorder>();
  ASSERT_NE(recorder, nullptr);
  EXPECT_TRUE(Showing("RecordButton"));
  EXPECT_FALSE(Showing("PlaybackButton"));

  Press("RecordButton");
  Seconds(1.5f);
  EXPECT_EQ(recorder->Status(), RecorderStatus::Recording);
  EXPECT_TRUE(Showing("RecordingTimer"));
  Press("StopRecordingButton");
  // No frame runs between the press and this check, so stopping must leave the file in place at
  // once.
  EXPECT_TRUE(std::filesystem::exists(files.Path() / "data" / "Kelvaron.mp4"));

  Press("PlaybackButton");
  Frames(5);
  EXPECT_EQ(recorder->Status(), RecorderStatus::Playingback);
  EXPECT_TRUE(runtime->IsPlayingBack());
  EXPECT_FALSE(Showing("Carousel UI"));
  EXPECT_FALSE(Showing("Carousel"));
  Press("StopPlayingbackButton");
  Frames(5);
  EXPECT_EQ(recorder->Status(), RecorderStatus::Stopped);
  EXPECT_FALSE(runtime->IsPlayingBack());
  EXPECT_TRUE(Showing("Carousel UI") && Showing("Carousel") && Showing("RecordButton"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace kelvaron::testing
