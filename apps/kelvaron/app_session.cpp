#include "app_session.hpp"

#include "interrupt.hpp"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "backends/desktop/android_bridge.hpp"
#include "backends/desktop/app_services.hpp"
#include "backends/desktop/input_script.hpp"
#include "backends/desktop/input_script_player.hpp"
#include "backends/desktop/window_fit.hpp"
#include "backends/desktop/window_input.hpp"
#include "backends/gl/frame_output.hpp"
#include "backends/gl/gl_renderer.hpp"
#include "backends/gl/gl_sensor_rasterizer.hpp"
#include "backends/physics/bullet_physics_world.hpp"
#include "backends/vimbra/vimbra_engine_system.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/file_read.hpp"
#include "core/log.hpp"
#include "depth_dump.hpp"
#include "engine/ui/ui_system.hpp"
#include "platform/ar/ar_session.hpp"
#include "progress.hpp"

namespace kelvaron::app {
namespace {

// The sensor's camera at another size keeps its field of view: focal length and principal point
// scale with the image.
void ResizeCamera(vimbra::SensorConfig& sensors, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const Vec2 scale(static_cast<float>(width) / static_cast<float>(sensors.cameraSize.x),
                   static_cast<float>(height) / static_cast<float>(sensors.cameraSize.y));
  sensors.focalLength *= scale;
  sensors.principalPoint *= scale;
  sensors.cameraSize = {width, height};
}

}  // namespace

Result<std::unique_ptr<AppSession>> AppSession::Create(const RunOptions& options) {
  std::unique_ptr<AppSession> session(new AppSession(options));
  if (auto r = session->Init(); !r) return Fail(r.Error());
  return session;
}

AppSession::AppSession(const RunOptions& options) : _options(options) {
  _logSink = Log::AddSink([this](const LogEntry& e) { _errors += e.level == LogLevel::Error; });
}

AppSession::~AppSession() {
  // Components go first, while the services they call still exist; then the systems, newest first.
  _engine.Shutdown();
  _output.reset();
  for (auto* dump : {&_depthPreview, &_depthDump}) {
    if (*dump) _engine.RemoveSystem(dump->get());
    dump->reset();
  }
  _ui.reset();
  _script.reset();
  _windowInput.reset();
  _services.reset();
  _bridge.reset();
  _physics.reset();
  _renderer.reset();
  _arSystem.reset();
  _runtime.reset();
  Log::RemoveSink(_logSink);
}

bool AppSession::HasWindow() const {
  return _renderer && !_renderer->Context().IsHeadless();
}

Result<void> AppSession::OpenRenderer() {
  GlContext::Options gl;
  // Without a display there is no window to open: render off-screen, as --headless asks.
  const bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  gl.headless = _options.headless || !haveDisplay;
  // The window shows the screen scaled to fit the monitor; the app renders at the screen's size.
  gl.width = _options.screenWidth;
  gl.height = _options.screenHeight;
  if (!gl.headless)
    if (const std::optional<Vec2i> area = PrimaryWorkArea()) {
      const Vec2i window = FitWindow({gl.width, gl.height}, *area);
      gl.width = window.x;
      gl.height = window.y;
      Log::Debug("Window " + std::to_string(window.x) + "x" + std::to_string(window.y) +
                 " on a work area of " + std::to_string(area->x) + "x" + std::to_string(area->y) +
                 " shows the " + std::to_string(_options.screenWidth) + "x" +
                 std::to_string(_options.screenHeight) + " screen");
    }
  auto renderer = GlRenderer::Create(_engine, gl);
  if (!renderer && !gl.headless) {
    Log::Warning("No window (" + renderer.Error() + "); rendering headless");
    gl.headless = true;
    renderer = GlRenderer::Create(_engine, gl);
  }
  if (!renderer) return Fail(renderer.Error());
  _renderer = std::move(renderer).Value();
  return {};
}

namespace {

bool Landscape(ScreenOrientation o) {
  return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

}  // namespace

Result<void> AppSession::Init() {
  // The screen is the phone's as held: wider than tall in landscape, taller than wide upright.
  if (_options.screenWidth != _options.screenHeight &&
      Landscape(_options.orientation) != (_options.screenWidth > _options.screenHeight))
    std::swap(_options.screenWidth, _options.screenHeight);
  _engine.GetRandom().Seed(_options.seed);
  if (_options.fixedDt > 0)
    _engine.GetTime().SetFixedFrameTime(static_cast<float>(_options.fixedDt));
  // The AR runtime on its world first: the renderer's background and the depth hub read it.
  vimbra::VimbraRuntimeOptions ar;
  ar.screenSize = {_options.screenWidth, _options.screenHeight};
  ar.orientation = _options.orientation;
  ResizeCamera(ar.sensors, _options.cameraWidth, _options.cameraHeight);
  // What a user sees is phone-like depth unless the run or the world asks for another profile.
  ar.sensorProfile = _options.sensor;
  ar.defaultSensorProfile = "phone";
  ar.pipelined = _options.pipelinedSensors;
  ParseSensorRendering(_options.sensorImages, ar.sensors.rendering);
  ar.sensors.rasterizer = GlSensorRasterizers();
  auto runtime = vimbra::VimbraRuntime::Create(_options.world, ar);
  if (!runtime) return Fail("cannot open world \"" + _options.world + "\": " + runtime.Error());
  _runtime = std::move(runtime).Value();
  if (ar.sensors.rendering == SensorRendering::Raster && !_runtime->Simulator().Rasterized())
    return Fail("--sensor-images raster: the sensors cannot be drawn through OpenGL (the log says why)");
  Log::Debug("Assets from " + _engine.GetAssets().Root().string() + "; world \"" + _options.world +
             "\" with sensor profile \"" + _runtime->Profile().name + "\"");
  if (!_options.depthSupported) _runtime->SetDepthModeSupported(false);
  _credit = _runtime->GetWorld().credit;
  if (!_options.dataset.empty()) {
    if (auto r = PlayDataset(); !r) return r;
  }
  _engine.GetInput().SetScreenSize(_options.screenWidth, _options.screenHeight);
  _engine.GetInput().SetOrientation(_options.orientation);
  _runtime->SetScreen({_options.screenWidth, _options.screenHeight}, _options.orientation);
  _arSystem = std::make_unique<vimbra::VimbraEngineSystem>(_engine, *_runtime);

  if (auto r = OpenRenderer(); !r) return r;
  _physics = std::make_unique<BulletPhysicsWorld>(_engine);
  _bridge = std::make_unique<DesktopAndroidBridge>(_engine);
  _services = std::make_unique<DesktopAppServices>(_engine, _options.dataDir);
  _services->SetQuitEndsRun(_options.quitEndsRun);

  // Input comes before the UI system, so the UI sees this frame's touches.
  if (HasWindow())
    _windowInput = std::make_unique<WindowInput>(_engine, _renderer->Context().Window());
  if (!_options.script.empty()) {
    auto script = LoadInputScript(_options.script, _engine.GetAssets().Root().string());
    if (!script) return Fail(script.Error());
    _script = std::make_unique<InputScriptPlayer>(_engine, std::move(script).Value());
    _script->SetCaptureHandler(
        [this](const std::string& name, std::string& error) { return Capture(name, error); });
  }
  _ui = std::make_unique<UiSystem>(_engine);

  for (auto [dir, dump, kind] : {std::tuple{&_options.dumpDepth, &_depthDump, DepthDumpKind::Values},
                                  std::tuple{&_options.dumpDepthPreview, &_depthPreview, DepthDumpKind::Preview}}) {
    if (dir->empty()) continue;
    *dump = std::make_unique<DepthDump>(*dir, kind);
    if (auto r = (*dump)->Prepare(); !r) return Fail(r.Error());
    _engine.AddSystem(dump->get());
  }
  if (!_options.out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(_options.out, ec);
    if (ec) return Fail("cannot create " + _options.out + ": " + ec.message());
    WriteCredit(_options.out);
    FrameOutput::Options out;
    out.directory = _options.out;
    out.pngEvery = 1;
    out.videoFile = (std::filesystem::path(_options.out) / "run.mp4").string();
    _output = std::make_unique<FrameOutput>(_renderer->Device(), out);
  }
  return {};
}

Result<void> AppSession::PlayDataset() {
  // Playback needs a paused session; the runtime finds its frames' screen from then on.
  // The command line's dataset loops; a recording the recorder plays later ends at its end.
  _runtime->SetEnabled(false);
  _runtime->SetLoopPlayback(true);
  const ArStatus played = _runtime->SetPlaybackDataset(_options.dataset);
  _runtime->SetLoopPlayback(false);
  if (played != AR_SUCCESS)
    return Fail("cannot play dataset " + _options.dataset + ": " + _runtime->RecordingMessage());
  _runtime->SetEnabled(true);
  const vimbra::DatasetPlayback& playback = *_runtime->Playback();
  Log::Info("Playing " + _options.dataset + " (" + playback.Header().world + ") in place of the world");
  _credit = playback.Header().attribution;
  if (!_credit.empty()) Log::Info("Dataset credit: " + _credit);
  // Held as it was recorded, unless the command line says how to hold the phone.
  const ScreenOrientation recorded = playback.Current().orientation;
  if (!_options.screenGiven && recorded != _options.orientation &&
      (recorded == ScreenOrientation::LandscapeLeft || recorded == ScreenOrientation::LandscapeRight ||
       recorded == ScreenOrientation::Portrait || recorded == ScreenOrientation::PortraitUpsideDown)) {
    if (Landscape(recorded) != Landscape(_options.orientation))
      std::swap(_options.screenWidth, _options.screenHeight);
    _options.orientation = recorded;
  }
  return {};
}

void AppSession::WriteCredit(const std::string& dir) const {
  if (_credit.empty()) return;
  const std::string from = _options.dataset.empty() ? "the world " + _options.world
                                                   : "the dataset " + _options.dataset;
  std::ofstream(std::filesystem::path(dir) / "CREDITS.txt") << "Made from " << from << ".\n"
                                                            << _credit << "\n";
}

InputScriptPlayer& AppSession::EnsureScript() {
  if (!_script) {
    InputScript script;
    script.path = "generated input";
    // The player joins the systems after the UI: touches it writes reach the UI a frame later,
    // which generated input allows for.
    _script = std::make_unique<InputScriptPlayer>(_engine, std::move(script));
  }
  return *_script;
}

bool AppSession::Capture(const std::string& name, std::string& error) {
  if (_options.out.empty()) {
    Log::Info("Capture \"" + name + "\" not saved: give --out DIR to keep captures");
    return true;
  }
  if (!IsPlainFileName(name)) {
    error = "a capture's name is a plain file name inside --out, got \"" + name + "\"";
    return false;
  }
  // Between frames the screen still holds the frame drawn last.
  const std::string path = (std::filesystem::path(_options.out) / (name + ".png")).string();
  if (auto written = WritePng(path, _renderer->Device().ReadScreen(), 3); !written) {
    error = written.Error();
    return false;
  }
  Log::Info("Captured " + path);
  return true;
}

void AppSession::FlyPhone() {
  if (!_windowInput) return;
  FlyControls& fly = _windowInput->Fly();
  // The keys flew the phone last frame: it goes there now. Until then the flight starts wherever
  // the camera path has taken it.
  if (_windowInput->Flown())
    _runtime->SetCameraPose(fly.GetPose());
  else if (_runtime->FollowsCameraPath())
    fly.SetPose(_runtime->Frame().CameraPose());
}

bool AppSession::Step() {
  if (_engine.QuitRequested()) return false;
  if (InterruptSignal()) {
    if (!_interruptLogged) Log::Warning(std::string("Interrupted by ") + InterruptName() + "; stopping");
    _interruptLogged = true;
    return false;
  }
  // A full disk stops the run instead of writing on.
  if (_output && !_output->Error().empty()) return false;
  if (HasWindow()) {
    glfwPollEvents();
    if (_renderer->Context().WindowShouldClose()) return false;
    FlyPhone();
  }
  _engine.Step();
  return true;
}

bool AppSession::Run(long long frames) {
  CatchInterrupts();
  Progress progress("frames", frames);
  for (long long frame = 0; frames == 0 || frame < frames; ++frame) {
    if (!Step()) break;
    if (frames > 0) progress.Update(frame + 1);
  }
  if (_output) {
    _output->Close();
    if (!_output->Error().empty()) {
      Log::Error("Writing frames failed: " + _output->Error());
      return false;
    }
  }
  if (_script && _script->Failed()) return false;
  return InterruptSignal() == 0;
}

}  // namespace kelvaron::app
