// The recorder on the desktop runtime: its timer, recording into the app's data folder and playing
// that back with the carousel hidden, and going back to where it was whenever the runtime refuses,
// fails or the session is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backends/desktop/app_services.hpp"
#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/vimbra_engine_system.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/text.hpp"
#include "platform/ar/ar_session_component.hpp"
#include "recording/recorder.hpp"
#include "support/engine_fixture.hpp"
#include "ui/toggle_ui_visibility.hpp"

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

// Fractions are cut off, not rounded: 125.9 s is 2 minutes and 5.9 seconds, shown as 02:05.
// Minutes go on past 99 without turning into hours, and negative times show as zero.
TEST(RecorderTimer, ShowsWholeMinutesAndSeconds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0.0, "00:00"}, {59.99, "00:59"}, {60.0, "01:00"}, {125.9, "02:05"},
               {5999.5, "99:59"}, {6000.0, "100:00"}, {-1.0, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(Recorder::FormatTimer(c.seconds), c.text) << c.seconds;
}

// The recorder's scene is built by hand here, so each test can leave out the session or spoil the
// data folder before recording starts.
class RecorderTest : public testing::EngineFixture {
 protected:
  RecorderTest() {
    vimbra::VimbraRuntime::Options options;
    options.sensors.cameraSize = {64, 48};
    options.sensors.focalLength = {50, 50};
    options.sensors.principalPoint = {32, 24};
    options.sensors.depthSize = {32, 24};
    options.sensors.threads = 1;
    runtime = std::move(vimbra::VimbraRuntime::Create("room", options)).Value();
    arSystem = std::make_unique<vimbra::VimbraEngineSystem>(engine, *runtime);
    // The folder must not be created yet: one test puts a file at this very path afterwards to
    // make recording fail.
    services = std::make_unique<DesktopAppServices>(engine, (files.Path() / "data").string());
  }
  // Shut down before the members below are destroyed, since the engine lives in the base class and
  // would otherwise outlast the runtime and services its components use.
  ~RecorderTest() override { engine.Shutdown(); }

  Button* MakeButton(const std::string& name, bool active) {
    SceneObject* o = Create(name);
    o->SetActive(active);
    return o->AddComponent<Button>();
  }

  // The base scene's recorder, its controls, the carousel and (unless told not to) the session.
  void Build(bool withSession = true) {
    // Without this object both taps must be refused, which the test of the missing session relies
    // on.
    if (withSession) Create("DepthVimbraDeviceOnly(Clone)")->AddComponent<ArSessionComponent>();
    carouselUi = Create("Carousel UI");
    carousel3d = Create("Carousel");
    auto* toggle = Create("CarouselUIToggle")->AddComponent<ToggleUIVisibility>();
    toggle->CarouselCanvases = {carouselUi};
    SceneObject* timerObject = Create("RecordingTimer");
    timerObject->SetActive(false);
    timer = timerObject->AddComponent<Text>();
    // The recorder is added to an active object, so its fields have to be filled before the frame
    // at the end of this method, in which it first runs and sets up its buttons.
    recorder = Create("Recorder")->AddComponent<Recorder>();
    recorder->RecordButton = record = MakeButton("RecordButton", true);
    recorder->StopRecordingButton = stopRecording = MakeButton("StopRecordingButton", false);
    recorder->PlaybackButton = playback = MakeButton("PlaybackButton", false);
    recorder->StopPlayingbackButton = stopPlayback = MakeButton("StopPlayingbackButton", false);
    recorder->CarouselUIToggle = toggle;
    recorder->Carousel3D = carousel3d;
    recorder->RecordingTimerText = timer;
    Frames(1);
  }

  bool Shown(Button* b) const { return b->GetObject().ActiveSelf(); }
  // Frames until the recorder settles in `status`, at most `limit`.
  bool FramesUntil(RecorderStatus status, int limit = 100) {
    // Runs no frame if the status already matches, so waiting for Stopped only means something
    // once a tap has moved the recorder out of it. The default limit of 100 frames is 2 s of
    // engine time.
    for (int i = 0; i < limit && recorder->Status() != status; ++i) Frames(1);
    return recorder->Status() == status;
  }
  fs::path DatasetPath() const { return recorder->GetDefaultDatasetName(); }

  // The same handler starts and stops: the second tap ends the recording within the call, with no
  // further frame.
  void RecordFrames(int frames) {
    recorder->OnRecordButtonTapped();
    ASSERT_TRUE(FramesUntil(RecorderStatus::Recording));
    Frames(frames);
    recorder->OnRecordButtonTapped();
    ASSERT_EQ(recorder->Status(), RecorderStatus::Stopped);
  }

  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  std::unique_ptr<vimbra::VimbraEngineSystem> arSystem;
  std::unique_ptr<DesktopAppServices> services;
  Recorder* recorder = nullptr;
  Button *record = nullptr, *stopRecording = nullptr, *playback = nullptr, *stopPlayback = nullptr;
  Text* timer = nullptr;
  SceneObject* carouselUi = nullptr;
  SceneObject* carousel3d = nullptr;
};

TEST_F(RecorderTest, RecordsIntoTheDataFolderAndPlaysItBackWithTheCarouselHidden) {
  Build();
  EXPECT_FALSE(Shown(playback)) << "a fresh install has nothing to play";
  EXPECT_EQ(DatasetPath(), files.Path() / "data" / "Kelvaron.mp4");

  // The tap only prepares the recording. The runtime stays paused until later frames bring the
  // recorder to Recording.
  recorder->OnRecordButtonTapped();
  EXPECT_EQ(recorder->Status(), RecorderStatus::ReadyToRecord);
  EXPECT_TRUE(Shown(stopRecording));
  EXPECT_FALSE(Shown(record));
  EXPECT_FALSE(runtime->IsEnabled()) << "paused around the switch";
  ASSERT_TRUE(FramesUntil(RecorderStatus::Recording));
  EXPECT_TRUE(runtime->IsEnabled());
  EXPECT_EQ(runtime->RecordingStatus(), ArRecordingStatus::Ok);
  // 55 frames of 0.02 s are 1.1 s, which the timer cuts to 00:01.
  Frames(55);  // a little over a second
  EXPECT_TRUE(timer->GetObject().ActiveSelf());
  EXPECT_EQ(timer->GetText(), "00:01");
  recorder->OnRecordButtonTapped();
  EXPECT_EQ(recorder->Status(), RecorderStatus::Stopped);
  EXPECT_TRUE(Shown(record) && Shown(playback) && !Shown(stopRecording));
  EXPECT_FALSE(timer->GetObject().ActiveSelf());
  ASSERT_TRUE(fs::exists(DatasetPath()));

  recorder->OnPlaybackButtonTapped();
  EXPECT_FALSE(carouselUi->ActiveSelf());
  EXPECT_FALSE(carousel3d->ActiveSelf());
  ASSERT_TRUE(FramesUntil(RecorderStatus::Playingback));
  EXPECT_TRUE(runtime->IsPlayingBack());
  EXPECT_TRUE(Shown(stopPlayback) && !Shown(record) && !Shown(playback));

  // The recording ends by itself: playback stops once and the live world comes back.
  ASSERT_TRUE(FramesUntil(RecorderStatus::Stopped, 200));
  EXPECT_FALSE(runtime->IsPlayingBack());
  EXPECT_TRUE(carouselUi->ActiveSelf() && carousel3d->ActiveSelf());
  EXPECT_TRUE(Shown(record) && Shown(playback) && !Shown(stopPlayback));
  // The end of the recording must be handled once, not again in each frame after it.
  EXPECT_EQ(log.Count("Playback stopped"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);

  // A new recorder (the next start of the app) offers the recording.
  Recorder* next = Create("Recorder 2")->AddComponent<Recorder>();
  // Set before its first frame, in which the new recorder finds the existing file and shows the
  // button.
  next->PlaybackButton = MakeButton("Play 2", false);
  Frames(1);
  EXPECT_TRUE(next->PlaybackButton->GetObject().ActiveSelf());
}

TEST_F(RecorderTest, ARefusedRecordingIsNeverShownAsRecording) {
  // The data folder cannot be made: a file stands where it should be.
  std::ofstream(files.Path() / "data") << "in the way";
  Build();
  recorder->OnRecordButtonTapped();
  // Runs a fixed 60 frames, 1.2 s, instead of stopping at the first Stopped, so a start that goes
  // on after the refusal would still be noticed.
  Frames(60);
  EXPECT_EQ(recorder->Status(), RecorderStatus::Stopped);
  EXPECT_TRUE(Shown(record));
  EXPECT_FALSE(Shown(stopRecording));
  EXPECT_FALSE(timer->GetObject().ActiveSelf());
  EXPECT_TRUE(runtime->IsEnabled());
  EXPECT_TRUE(log.Contains("Recording did not start"));
}

TEST_F(RecorderTest, ARefusedPlaybackBringsTheCarouselBack) {
  Build();
  recorder->OnPlaybackButtonTapped();  // nothing recorded yet
  // The carousel hides at the tap, before it is known whether there is a file, so a refusal has to
  // bring it back.
  EXPECT_FALSE(carouselUi->ActiveSelf());
  ASSERT_TRUE(FramesUntil(RecorderStatus::Stopped));
  EXPECT_TRUE(carouselUi->ActiveSelf() && carousel3d->ActiveSelf());
  EXPECT_TRUE(Shown(record) && !Shown(stopPlayback));
  EXPECT_TRUE(runtime->IsEnabled());
  EXPECT_FALSE(runtime->IsPlayingBack());
}

TEST_F(RecorderTest, AMissingSessionIsReportedAndChangesNothing) {
  Build(false);
  recorder->OnRecordButtonTapped();
  EXPECT_EQ(recorder->Status(), RecorderStatus::Stopped);
  EXPECT_TRUE(Shown(record));
  recorder->OnPlaybackButtonTapped();
  EXPECT_EQ(recorder->Status(), RecorderStatus::Stopped);
  EXPECT_TRUE(carouselUi->ActiveSelf() && carousel3d->ActiveSelf());
  // One message for each of the two taps.
  EXPECT_EQ(log.Count("Cannot location Vimbra session in Kelvaron."), 2);
}

TEST_F(RecorderTest, AReadErrorDuringPlaybackIsAnErrorAndStopsIt) {
  Build();
  RecordFrames(60);
  // Damage the last depth image: the file opens and plays, then fails.
  std::ifstream in(DatasetPath(), std::ios::binary);
  // The extra parentheses make this a variable; without them it would be read as a function
  // declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string idat = "IDAT";
  // IDAT is the chunk type that precedes image data in a PNG, so its last occurrence belongs to
  // the last image stored in the file.
  auto last = std::find_end(bytes.begin(), bytes.end(), idat.begin(), idat.end());
  ASSERT_NE(last, bytes.end());
  // Skips the four letters and the four bytes after them, then changes 22 bytes. XOR with a
  // nonzero value alters every one of them, and the file keeps its length.
  for (int k = 8; k < 30; ++k) last[k] = char(last[k] ^ 0x33);
  // The temporary stream closes at the end of this statement, so the whole file is written before
  // playback opens it.
  std::ofstream(DatasetPath(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

  recorder->OnPlaybackButtonTapped();
  ASSERT_TRUE(FramesUntil(RecorderStatus::Playingback));
  ASSERT_TRUE(FramesUntil(RecorderStatus::Stopped, 200));
  EXPECT_TRUE(log.Contains("could not be read on"));
  EXPECT_GE(log.Count(LogLevel::Error), 1);
  EXPECT_FALSE(runtime->IsPlayingBack());
  EXPECT_TRUE(carouselUi->ActiveSelf());
}

TEST_F(RecorderTest, QuittingWhileRecordingFinishesTheFile) {
  Build();
  recorder->OnRecordButtonTapped();
  ASSERT_TRUE(FramesUntil(RecorderStatus::Recording));
  Frames(20);
  // Taken now because the path is asked of the recorder, which is about to be destroyed.
  const fs::path file = DatasetPath();
  // The next frame carries out the destruction, and the recorder must close its recording as it
  // goes.
  engine.Destroy(&recorder->GetObject());
  Frames(1);
  EXPECT_EQ(runtime->RecordingStatus(), ArRecordingStatus::None);
  auto reader = vimbra::DatasetReader::Open(file.string());
  ASSERT_TRUE(reader) << reader.Error();
  vimbra::DatasetFrame f;
  int frames = 0;
  while ((*reader)->Read(f) == vimbra::DatasetReader::Next::Frame) ++frames;
  // At least the 20 frames run after recording began must be readable, and the reader must reach a
  // proper end, not a cut-off one.
  EXPECT_GE(frames, 20);
  EXPECT_FALSE((*reader)->EndedEarly());
}

TEST_F(RecorderTest, ResetScenesWithoutDemoObjectsDoesNothing) {
  Build();
  recorder->ResetScenes();
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace kelvaron
