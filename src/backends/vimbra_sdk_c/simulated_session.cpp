/*
 * Turns a set of session settings into a runtime and drives it frame by frame. Create() checks the
 * settings, builds the runtime and hands it back disabled, with any dataset already loaded.
 * Resume() must come before Step(), which advances the runtime by one frame time and returns
 * false, with a message kept, when the session is paused or the dataset has run out.
 */
#include "backends/vimbra_sdk_c/simulated_session.hpp"

#include <cmath>
#include <utility>

#include "backends/vimbra/vimbra_runtime.hpp"

namespace kelvaron::vimbra {
namespace {

bool IsLandscape(ScreenOrientation o) {
  return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

Result<VimbraRuntimeOptions> RuntimeOptions(const SimulatedSessionSettings& s) {
  if (s.camera.x < 2 || s.camera.y < 2 || s.camera.x > 8192 || s.camera.y > 8192)
    return Fail("the camera image needs 2..8192 pixels a side, got " + std::to_string(s.camera.x) +
                "x" + std::to_string(s.camera.y));
  if (!(s.frameTime > 0.0) || !std::isfinite(s.frameTime))
    return Fail("the frame time needs a positive number of seconds, got " +
                std::to_string(s.frameTime));
  if (s.orientation != ScreenOrientation::Portrait &&
      s.orientation != ScreenOrientation::PortraitUpsideDown && !IsLandscape(s.orientation))
    return Fail(std::string("the orientation is one of portrait, landscape-left, "
                            "landscape-right, portrait-upside-down, got ") +
                ToString(s.orientation));
  VimbraRuntimeOptions o;
  // The default camera's field of view at the size asked for.
  const Vec2 scale = Vec2(s.camera) / Vec2(o.sensors.cameraSize);
  // Each axis scales by itself, and the ratio has to be taken before cameraSize is overwritten: at
  // twice the default width and the same height, scale is (2, 1) and only the x values double.
  o.sensors.focalLength *= scale;
  o.sensors.principalPoint *= scale;
  o.sensors.cameraSize = s.camera;
  o.sensors.seed = s.seed;
  o.sensors.rendering = s.rendering;
  o.sensors.rasterizer = s.rasterizer;
  o.sensorProfile = s.sensor;
  o.defaultSensorProfile = "phone";
  o.orientation = s.orientation;
  const Vec2i phone{540, 1170};
  // Unless both sides are positive the whole size is replaced: 800 by 0 becomes 540 by 1170 in
  // portrait and 1170 by 540 in landscape.
  o.screenSize = s.screen.x > 0 && s.screen.y > 0 ? s.screen
                 : IsLandscape(s.orientation)     ? Vec2i(phone.y, phone.x)
                                                  : phone;
  return o;
}

}  // namespace

SimulatedSession::SimulatedSession(const SimulatedSessionSettings& settings)
    : _settings(settings) {}

SimulatedSession::~SimulatedSession() = default;

Result<std::unique_ptr<SimulatedSession>> SimulatedSession::Create(
    const SimulatedSessionSettings& settings) {
  auto options = RuntimeOptions(settings);
  if (!options) return Fail(options.Error());
  auto runtime = VimbraRuntime::Create(settings.world, *options);
  if (!runtime) return Fail(runtime.Error());
  std::unique_ptr<SimulatedSession> session(new SimulatedSession(settings));
  session->_runtime = std::move(runtime).Value();
  VimbraRuntime& r = *session->_runtime;
  // Paused until resumed; a dataset is only set on a paused session.
  r.SetEnabled(false);
  if (!settings.dataset.empty()) {
    // Step() recognises the end of a dataset by the Finished status, which looped playback would
    // not settle in.
    r.SetLoopPlayback(false);
    if (r.SetPlaybackDataset(settings.dataset) != AR_SUCCESS)
      return Fail("cannot play the dataset " + settings.dataset + ": " + r.RecordingMessage());
  }
  r.SetScreen(options->screenSize, settings.orientation);
  return session;
}

void SimulatedSession::Resume() {
  // Comes before the early return, so resuming a session that is already running still makes its
  // runtime the current one.
  VimbraRuntime::SetCurrent(_runtime.get());
  if (_resumed) return;
  _resumed = true;
  _runtime->SetEnabled(true);
}

void SimulatedSession::Pause() {
  if (!_resumed) return;
  _resumed = false;
  _runtime->SetEnabled(false);
}

bool SimulatedSession::Step() {
  if (!_resumed) {
    _message = "the session is paused";
    return false;
  }
  const auto finished = [this] {
    const ArPlaybackStatus s = _runtime->PlaybackStatus();
    if (s != ArPlaybackStatus::Finished && s != ArPlaybackStatus::IoError) return false;
    _message = _settings.dataset + ": " +
               (_runtime->RecordingMessage().empty() ? std::string("no more frames")
                                                     : _runtime->RecordingMessage());
    return true;
  };
  // The first call shows a frame without advancing time: with no dataset and a frameTime of 0.1,
  // three successful calls advance the simulation by 0.2 seconds. Pausing doesn't reset the flag.
  if (!_stepped) {
    _stepped = true;
    // A dataset's first update shows its first frame (the frame made when it was set is that
    // frame too); the simulation's first frame is already made.
    if (!_settings.dataset.empty()) _runtime->Update(0.0);
    return !finished();
  }
  if (finished()) return false;
  _runtime->Update(_settings.frameTime);
  // Checked again because the update just made may be the one that runs out of frames; it then
  // isn't counted.
  if (finished()) return false;
  ++_frames;
  return true;
}

IArSession& SimulatedSession::Session() {
  return *_runtime;
}

const IArFrame& SimulatedSession::Frame() const {
  return _runtime->CurrentFrame();
}

}  // namespace kelvaron::vimbra
