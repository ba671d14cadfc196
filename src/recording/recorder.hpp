#pragma once
// Records the AR session into the app's one dataset file and plays it back in place of the live
// camera. Four buttons (record, stop recording, play back, stop playback) and a timer text are
// the recorder's controls; it shows and hides their objects as its state changes, pauses the AR
// session around each switch (the session component on "DepthVimbraDeviceOnly(Clone)", found
// each time a recording or playback starts), hides the carousel during playback, and clears what
// the demos have built up whenever the world changes under them (ResetScenes).
//
// Hooks: on start (shows the play-back button when a recording exists), every frame (the timer;
// the end or failure of playback), on destroy (finishes a recording in progress, so quitting
// never leaves a file half-written).
//
// Where the runtime refuses, the recorder goes back to where it was: a refused recording never
// shows as recording, a refused or failed playback brings the carousel and the buttons back, a
// missing session is logged and changes nothing. Playback that ends is stopped once, not every
// frame while the switch back to the live camera is under way; an I/O error is logged as an
// error, the end of the file as information.
#include <optional>
#include <string>

#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class ArSessionComponent;
class Button;
class SceneObject;
class Text;
class ToggleUIVisibility;

enum class RecorderStatus : int {
  Stopped = 0,
  ReadyToRecord = 1,
  Recording = 2,
  Exporting = 3,
  ReadyToPlayback = 4,
  Playingback = 5,
};

class Recorder : public Component {
 public:
  Ref<Button> RecordButton;
  Ref<Button> StopRecordingButton;
  Ref<Button> PlaybackButton;
  Ref<Button> StopPlayingbackButton;
  Ref<ToggleUIVisibility> CarouselUIToggle;
  Ref<SceneObject> Carousel3D;
  Ref<Text> RecordingTimerText;

  // Found at run time.
  Ref<ArSessionComponent> DepthVimbraSession;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OnRecordButtonTapped();
  void OnPlaybackButtonTapped();
  // The app's persistent data directory followed by "/Kelvaron.mp4".
  std::string GetDefaultDatasetName() const;
  Sequence Record();
  Sequence PlaybackDataset(std::optional<std::string> datasetPath);
  void ResetScenes();

  RecorderStatus Status() const { return _status; }
  // "MM:SS" for a recording that has run `seconds`.
  static std::string FormatTimer(double seconds);

 private:
  static constexpr const char* _depthVimbraSessionName = "DepthVimbraDeviceOnly(Clone)";
  static constexpr const char* _defaultDatasetName = "Kelvaron.mp4";
  static constexpr const char* _rawPointCloudObjectName = "RawPointCloudBlender";
  static constexpr const char* _colliderMeshObjectName = "ColliderMesh";
  static constexpr const char* _materialWrapObjectName = "MaterialWrapMeshes";
  static constexpr const char* _orientedSplatObjectName = "Reticle UI";
  static constexpr const char* _laserBeamObjectName = "LaserBeam";

  bool FindSession();
  void ShowIdleButtons();
  void ShowCarousel(bool visible);

  RecorderStatus _status = RecorderStatus::Stopped;
  std::optional<std::string> _filenameToSave;
  double _timeWhenRecorderStarts = 0.0;
  bool _stoppingPlayback = false;
};

}  // namespace kelvaron
