/*
 * Records the AR session to a dataset file and plays that file back, driven by two button handlers
 * and one status. Each handler moves the status on before starting a sequence, so further taps are
 * ignored until it settles. The sequences disable the session component, give the session its file
 * while it is paused, clear the scene's effects and enable the component again. Update runs the
 * timer while recording, and during playback watches for the end and returns to the live camera
 * through the playback handler. Refused starts go back to Stopped with the idle buttons.
 */
#include "recording/recorder.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/text.hpp"
#include "platform/app_services.hpp"
#include "platform/ar/ar_session.hpp"
#include "platform/ar/ar_session_component.hpp"
#include "ui/toggle_ui_visibility.hpp"

namespace kelvaron {
namespace {

// An unassigned button is skipped, so the scene need not provide every one.
void Show(const Ref<Button>& button, bool visible) {
  if (Button* b = button.Get()) b->GetObject().SetActive(visible);
}

// Calls a method that the named object's component of that class binds, when both are there.
void CallOn(Engine& engine, const char* objectName, const char* className, const char* method) {
  SceneObject* object = engine.Find(objectName);
  // A scene without the object is accepted silently; only a component that is found but lacks the
  // method, or whose call fails, gives a warning.
  if (!object) return;
  for (Component* component : object->GetComponents<Component>()) {
    const ClassInfo* info = ClassRegistry::Get().FindFor(*component);
    // Matching by registered name spares this file the headers of those classes. The loop goes on
    // after a match, so several such components on one object are all called.
    if (!info || info->name != className) continue;
    const MethodInfo* call = info->FindMethod(method);
    std::string error;
    if (!call || call->arity != 0) {
      Log::Warning(std::string("Recorder: ") + className + " on \"" + objectName + "\" has no " +
                   method + "()");
    } else if (!call->call(*component, SettingValue(), error)) {
      Log::Warning(std::string("Recorder: ") + className + "." + method + "() failed: " + error);
    }
  }
}

}  // namespace

// Negative times show as 00:00 and fractions are dropped: 125.9 gives 2 minutes and 5.9 seconds,
// so "02:05". Minutes do not roll over into hours: 3700 gives "61:40".
std::string Recorder::FormatTimer(double seconds) {
  const double e = std::max(0.0, seconds);
  const long long minutes = static_cast<long long>(std::floor(e / 60.0));
  const long long secs = static_cast<long long>(e - 60.0 * double(minutes));
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, secs);
  return text;
}

std::string Recorder::GetDefaultDatasetName() const {
  const IAppServices* services = GetEngine().Service<IAppServices>();
  // Without app services the file goes to the working directory. Recording and playback both use
  // this path, so playback opens what was recorded there.
  const std::string dir = services ? services->PersistentDataPath() : std::string(".");
  return dir + "/" + _defaultDatasetName;
}

void Recorder::Start() {
  std::error_code ec;
  // The error_code overload does not throw; a failed check counts as no file and leaves the button
  // as it is.
  if (std::filesystem::exists(GetDefaultDatasetName(), ec)) Show(PlaybackButton, true);
}

void Recorder::Update() {
  if (_status == RecorderStatus::Recording) {
    if (Text* timer = RecordingTimerText.Get())
      timer->SetText(FormatTimer(GetEngine().GetTime().TimeSinceStart() - _timeWhenRecorderStarts));
    return;
  }
  // The status stays Playingback while the return to live is under way, so the flag keeps this
  // check from starting it again each frame.
  if (_status != RecorderStatus::Playingback || _stoppingPlayback) return;
  ArSessionComponent* component = DepthVimbraSession.Get();
  IArSession* session = component ? component->Session() : nullptr;
  // A missing component or session reads as None, which ends playback just as Finished or IoError
  // does.
  const ArPlaybackStatus status = session ? session->PlaybackStatus() : ArPlaybackStatus::None;
  if (status == ArPlaybackStatus::Ok) return;
  if (status == ArPlaybackStatus::IoError)
    Log::Error("Playback stopped: the dataset could not be read on (" +
               (session ? session->RecordingMessage() : std::string()) + ")");
  else
    Log::Info(std::string("Playback stopped: ") + ToString(status));
  ResetScenes();
  // With the status still Playingback this takes the handler's stop branch, as a tap on the stop
  // button would.
  OnPlaybackButtonTapped();
}

void Recorder::OnDestroy() {
  // Quitting mid-recording finishes the file rather than leaving it unfinished.
  if (_status != RecorderStatus::Recording && _status != RecorderStatus::ReadyToRecord) return;
  // ReadyToRecord is included because Record() may already have started the file while it waits to
  // resume the session. The session comes from the engine, so this does not depend on the
  // component still being there.
  if (IArSession* session = GetEngine().Service<IArSession>();
      session && session->RecordingStatus() != ArRecordingStatus::None)
    session->StopRecording();
  _status = RecorderStatus::Stopped;
}

void Recorder::ShowIdleButtons() {
  Show(RecordButton, true);
  std::error_code ec;
  // The playback button is only ever turned on here; hiding it is left to the tap handlers.
  if (std::filesystem::exists(GetDefaultDatasetName(), ec)) Show(PlaybackButton, true);
  Show(StopRecordingButton, false);
  Show(StopPlayingbackButton, false);
  if (Text* timer = RecordingTimerText.Get()) timer->GetObject().SetActive(false);
}

void Recorder::ShowCarousel(bool visible) {
  if (ToggleUIVisibility* toggle = CarouselUIToggle.Get()) toggle->CarouselVisible(visible);
  if (SceneObject* carousel = Carousel3D.Get()) carousel->SetActive(visible);
}

bool Recorder::FindSession() {
  // Looked up again for each sequence, so a session object replaced since the last one is picked
  // up.
  SceneObject* object = GetEngine().Find(_depthVimbraSessionName);
  DepthVimbraSession = object ? object->GetComponent<ArSessionComponent>() : nullptr;
  if (DepthVimbraSession) return true;
  Log::Error("Cannot location Vimbra session in Kelvaron.");
  return false;
}

void Recorder::OnRecordButtonTapped() {
  if (_status == RecorderStatus::Recording) {
    // Exporting lasts only for this call: StopRecording returns before the status becomes Stopped,
    // whether or not it succeeded.
    _status = RecorderStatus::Exporting;
    Show(StopRecordingButton, false);
    if (Text* timer = RecordingTimerText.Get()) timer->GetObject().SetActive(false);
    ArSessionComponent* component = DepthVimbraSession.Get();
    if (IArSession* session = component ? component->Session() : nullptr) {
      if (session->StopRecording() != AR_SUCCESS)
        Log::Warning("The recording failed; the previous one is kept (" +
                     session->RecordingMessage() + ")");
    }
    _status = RecorderStatus::Stopped;
    ShowIdleButtons();
    ResetScenes();
  } else if (_status == RecorderStatus::Stopped) {
    // The buttons switch at once, though recording starts some frames later. Until then the status
    // matches neither branch, so taps do nothing.
    _status = RecorderStatus::ReadyToRecord;
    Show(RecordButton, false);
    Show(PlaybackButton, false);
    Show(StopRecordingButton, true);
    StartSequence(Record(), "Record");
  }
}

// Runs over several frames and sets Recording only at the end, once the session has accepted the
// file. Each early exit restores Stopped and the idle buttons.
Sequence Recorder::Record() {
  if (!FindSession()) {
    _status = RecorderStatus::Stopped;
    ShowIdleButtons();
    co_return;
  }
  DepthVimbraSession->SetEnabled(false);
  ResetScenes();
  co_await NextFrame{};
  _filenameToSave = GetDefaultDatasetName();
  // The component may have gone during the wait, so it is checked again after resuming; without a
  // session the start counts as AR_ERROR_FATAL.
  IArSession* session = DepthVimbraSession ? DepthVimbraSession->Session() : nullptr;
  ArRecordingConfig config;
  config.Mp4DatasetFilePath = *_filenameToSave;
  const ArStatus started = session ? session->StartRecording(config) : AR_ERROR_FATAL;
  if (started != AR_SUCCESS) co_await Seconds{0.5f};
  co_await NextFrame{};
  // Done before the result is examined, so the camera comes back after a refusal too.
  if (ArSessionComponent* component = DepthVimbraSession.Get()) component->SetEnabled(true);
  if (started != AR_SUCCESS) {
    // Refused: back to where the recorder was, never showing a recording that is not happening.
    Log::Warning("Recording did not start" +
                 (session && !session->RecordingMessage().empty() ? ": " + session->RecordingMessage()
                                                                  : std::string()));
    _status = RecorderStatus::Stopped;
    ShowIdleButtons();
    co_return;
  }
  _status = RecorderStatus::Recording;
  // Taken after the session is enabled again, so the timer leaves out the waiting frames above.
  _timeWhenRecorderStarts = GetEngine().GetTime().TimeSinceStart();
  if (Text* timer = RecordingTimerText.Get()) {
    timer->SetText(FormatTimer(0.0));
    timer->GetObject().SetActive(true);
  }
}

void Recorder::OnPlaybackButtonTapped() {
  if (_status == RecorderStatus::Playingback) {
    if (_stoppingPlayback) return;  // already on its way back to the live camera
    _stoppingPlayback = true;
    ShowCarousel(true);
    Show(RecordButton, true);
    Show(PlaybackButton, true);
    Show(StopPlayingbackButton, false);
    // An empty path asks the sequence to drop the dataset and return to the live camera.
    StartSequence(PlaybackDataset(std::nullopt), "PlaybackDataset");
  } else if (_status == RecorderStatus::Stopped) {
    _status = RecorderStatus::ReadyToPlayback;
    Show(PlaybackButton, false);
    Show(RecordButton, false);
    Show(StopPlayingbackButton, true);
    _filenameToSave = GetDefaultDatasetName();
    ShowCarousel(false);
    StartSequence(PlaybackDataset(_filenameToSave), "PlaybackDataset");
  }
}

// Serves both directions: a path starts playback of that file, nullopt goes back to the live
// camera. The session is switched while disabled, and the component is enabled again whether or
// not the switch succeeded.
Sequence Recorder::PlaybackDataset(std::optional<std::string> datasetPath) {
  // Status and flag are reset together: a flag left set would make Update ignore the next
  // playback's end and the handler ignore its stop button.
  auto backToLive = [this] {
    _status = RecorderStatus::Stopped;
    _stoppingPlayback = false;
    ShowCarousel(true);
    ShowIdleButtons();
  };
  if (!FindSession()) {
    backToLive();
    co_return;
  }
  DepthVimbraSession->SetEnabled(false);
  co_await NextFrame{};
  IArSession* session = DepthVimbraSession ? DepthVimbraSession->Session() : nullptr;
  const ArStatus set = session ? session->SetPlaybackDataset(datasetPath) : AR_ERROR_FATAL;
  if (set != AR_SUCCESS) {
    if (ArSessionComponent* component = DepthVimbraSession.Get()) component->SetEnabled(true);
    if (datasetPath)
      Log::Warning("Cannot play back " + *datasetPath +
                   (session && !session->RecordingMessage().empty() ? ": " + session->RecordingMessage()
                                                                    : std::string()));
    backToLive();
    co_return;
  }
  // Cleared while the session is still disabled, so content gathered from the previous source does
  // not mix with the next one.
  ResetScenes();
  co_await NextFrame{};
  if (ArSessionComponent* component = DepthVimbraSession.Get()) component->SetEnabled(true);
  if (datasetPath) {
    // Set only after the dataset is in place and the component enabled; earlier, Update could see
    // a status other than Ok and end playback before it began.
    _status = RecorderStatus::Playingback;
  } else {
    backToLive();
  }
}

// Empties what the effects have built up from depth. Each call is independent, so a missing object
// does not stop the ones after it.
void Recorder::ResetScenes() {
  Engine& engine = GetEngine();
  CallOn(engine, _rawPointCloudObjectName, "RawPointCloudBlender", "Reset");
  CallOn(engine, _colliderMeshObjectName, "DepthMeshCollider", "Clear");
  CallOn(engine, _materialWrapObjectName, "MaterialWrapController", "ClearAllMeshes");
  CallOn(engine, _orientedSplatObjectName, "SplatCannon", "Clear");
  CallOn(engine, _laserBeamObjectName, "LaserBeam", "Reset");
}

// Binds the button references and handlers by name, so they can be reached through the class
// registry as CallOn does for other components.
KELVARON_REGISTER_CLASS(Recorder, [](auto& c) {
  c.Field("RecordButton", &Recorder::RecordButton);
  c.Field("StopRecordingButton", &Recorder::StopRecordingButton);
  c.Field("PlaybackButton", &Recorder::PlaybackButton);
  c.Field("StopPlayingbackButton", &Recorder::StopPlayingbackButton);
  c.Field("CarouselUIToggle", &Recorder::CarouselUIToggle);
  c.Field("Carousel3D", &Recorder::Carousel3D);
  c.Field("RecordingTimerText", &Recorder::RecordingTimerText);
  c.Method("OnRecordButtonTapped", &Recorder::OnRecordButtonTapped);
  c.Method("OnPlaybackButtonTapped", &Recorder::OnPlaybackButtonTapped);
  c.Method("ResetScenes", &Recorder::ResetScenes);
})

}  // namespace kelvaron
