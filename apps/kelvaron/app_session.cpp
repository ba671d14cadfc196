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

AppSession::AppSession(const RunOptions& options) : options_(options) {
  logSink_ = Log::AddSink([this](const LogEntry& e) { errors_ += e.level == LogLevel::Error; });
}

AppSession::~AppSession() {
  // Components go first, while the services they call still exist; then the systems, newest first.
  engine_.Shutdown();
  output_.reset();
  for (auto* dump : {&depthPreview_, &depthDump_}) {
    if (*dump) engine_.RemoveSystem(dump->get());
    dump->reset();
  }
  ui_.reset();
  script_.reset();
  windowInput_.reset();
  services_.reset();
  bridge_.reset();
  physics_.reset();
  renderer_.reset();
  arSystem_.reset();
  runtime_.reset();
  Log::RemoveSink(logSink_);
}

bool AppSession::HasWindow() const {
  return renderer_ && !renderer_->Context().IsHeadless();
}

Result<void> AppSession::OpenRenderer() {
  GlContext::Options gl;
  // Without a display there is no window to open: render off-screen, as --headless asks.
  const bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  gl.headless = options_.headless || !haveDisplay;
  // The window shows the screen scaled to fit the monitor; the app renders at the screen's size.
  gl.width = options_.screenWidth;
  gl.height = options_.screenHeight;
  if (!gl.headless)
    if (const std::optional<Vec2i> area = PrimaryWorkArea()) {
      const Vec2i window = FitWindow({gl.width, gl.height}, *area);
      gl.width = window.x;
      gl.height = window.y;
      Log::Debug("Window " + std::to_string(window.x) + "x" + std::to_string(window.y) +
                 " on a work area of " + std::to_string(area->x) + "x" + std::to_string(area->y) +
                 " shows the " + std::to_string(options_.screenWidth) + "x" +
                 std::to_string(options_.screenHeight) + " screen");
    }
  auto renderer = GlRenderer::Create(engine_, gl);
  if (!renderer && !gl.headless) {
    Log::Warning("No window (" + renderer.Error() + "); rendering headless");
    gl.headless = true;
    renderer = GlRenderer::Create(engine_, gl);
  }
  if (!renderer) return Fail(renderer.Error());
  renderer_ = std::move(renderer).Value();
  return {};
}

namespace {

bool Landscape(ScreenOrientation o) {
  return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

}  // namespace

Result<void> AppSession::Init() {
  // The screen is the phone's as held: wider than tall in landscape, taller than wide upright.
  if (options_.screenWidth != options_.screenHeight &&
      Landscape(options_.orientation) != (options_.screenWidth > options_.screenHeight))
    std::swap(options_.screenWidth, options_.screenHeight);
  engine_.GetRandom().Seed(options_.seed);
  if (options_.fixedDt > 0)
    engine_.GetTime().SetFixedFrameTime(static_cast<float>(options_.fixedDt));
  // The AR runtime on its world first: the renderer's background and the depth hub read it.
  vimbra::VimbraRuntimeOptions ar;
  ar.screenSize = {options_.screenWidth, options_.screenHeight};
  ar.orientation = options_.orientation;
  ResizeCamera(ar.sensors, options_.cameraWidth, options_.cameraHeight);
  // What a user sees is phone-like depth unless the run or the world asks for another profile.
  ar.sensorProfile = options_.sensor;
  ar.defaultSensorProfile = "phone";
  ar.pipelined = options_.pipelinedSensors;
  auto runtime = vimbra::VimbraRuntime::Create(options_.world, ar);
  if (!runtime) return Fail("cannot open world \"" + options_.world + "\": " + runtime.Error());
  runtime_ = std::move(runtime).Value();
  Log::Debug("Assets from " + engine_.GetAssets().Root().string() + "; world \"" + options_.world +
             "\" with sensor profile \"" + runtime_->Profile().name + "\"");
  if (!options_.depthSupported) runtime_->SetDepthModeSupported(false);
  credit_ = runtime_->GetWorld().credit;
  if (!options_.dataset.empty()) {
    if (auto r = PlayDataset(); !r) return r;
  }
  engine_.GetInput().SetScreenSize(options_.screenWidth, options_.screenHeight);
  engine_.GetInput().SetOrientation(options_.orientation);
  runtime_->SetScreen({options_.screenWidth, options_.screenHeight}, options_.orientation);
  arSystem_ = std::make_unique<vimbra::VimbraEngineSystem>(engine_, *runtime_);

  if (auto r = OpenRenderer(); !r) return r;
  physics_ = std::make_unique<BulletPhysicsWorld>(engine_);
  bridge_ = std::make_unique<DesktopAndroidBridge>(engine_);
  services_ = std::make_unique<DesktopAppServices>(engine_, options_.dataDir);
  services_->SetQuitEndsRun(options_.quitEndsRun);

  // Input comes before the UI system, so the UI sees this frame's touches.
  if (HasWindow())
    windowInput_ = std::make_unique<WindowInput>(engine_, renderer_->Context().Window());
  if (!options_.script.empty()) {
    auto script = LoadInputScript(options_.script, engine_.GetAssets().Root().string());
    if (!script) return Fail(script.Error());
    script_ = std::make_unique<InputScriptPlayer>(engine_, std::move(script).Value());
    script_->SetCaptureHandler(
        [this](const std::string& name, std::string& error) { return Capture(name, error); });
  }
  ui_ = std::make_unique<UiSystem>(engine_);

  for (auto [dir, dump, kind] : {std::tuple{&options_.dumpDepth, &depthDump_, DepthDumpKind::Values},
                                  std::tuple{&options_.dumpDepthPreview, &depthPreview_, DepthDumpKind::Preview}}) {
    if (dir->empty()) continue;
    *dump = std::make_unique<DepthDump>(*dir, kind);
    if (auto r = (*dump)->Prepare(); !r) return Fail(r.Error());
    engine_.AddSystem(dump->get());
  }
  if (!options_.out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.out, ec);
    if (ec) return Fail("cannot create " + options_.out + ": " + ec.message());
    WriteCredit(options_.out);
    FrameOutput::Options out;
    out.directory = options_.out;
    out.pngEvery = 1;
    out.videoFile = (std::filesystem::path(options_.out) / "run.mp4").string();
    output_ = std::make_unique<FrameOutput>(renderer_->Device(), out);
  }
  return {};
}

Result<void> AppSession::PlayDataset() {
  // Playback needs a paused session; the runtime finds its frames' screen from then on.
  // The command line's dataset loops; a recording the recorder plays later ends at its end.
  runtime_->SetEnabled(false);
  runtime_->SetLoopPlayback(true);
  const ArStatus played = runtime_->SetPlaybackDataset(options_.dataset);
  runtime_->SetLoopPlayback(false);
  if (played != AR_SUCCESS)
    return Fail("cannot play dataset " + options_.dataset + ": " + runtime_->RecordingMessage());
  runtime_->SetEnabled(true);
  const vimbra::DatasetPlayback& playback = *runtime_->Playback();
  Log::Info("Playing " + options_.dataset + " (" + playback.Header().world + ") in place of the world");
  credit_ = playback.Header().attribution;
  if (!credit_.empty()) Log::Info("Dataset credit: " + credit_);
  // Held as it was recorded, unless the command line says how to hold the phone.
  const ScreenOrientation recorded = playback.Current().orientation;
  if (!options_.screenGiven && recorded != options_.orientation &&
      (recorded == ScreenOrientation::LandscapeLeft || recorded == ScreenOrientation::LandscapeRight ||
       recorded == ScreenOrientation::Portrait || recorded == ScreenOrientation::PortraitUpsideDown)) {
    if (Landscape(recorded) != Landscape(options_.orientation))
      std::swap(options_.screenWidth, options_.screenHeight);
    options_.orientation = recorded;
  }
  return {};
}

void AppSession::WriteCredit(const std::string& dir) const {
  if (credit_.empty()) return;
  const std::string from = options_.dataset.empty() ? "the world " + options_.world
                                                   : "the dataset " + options_.dataset;
  std::ofstream(std::filesystem::path(dir) / "CREDITS.txt") << "Made from " << from << ".\n"
                                                            << credit_ << "\n";
}

InputScriptPlayer& AppSession::EnsureScript() {
  if (!script_) {
    InputScript script;
    script.path = "generated input";
    // The player joins the systems after the UI: touches it writes reach the UI a frame later,
    // which generated input allows for.
    script_ = std::make_unique<InputScriptPlayer>(engine_, std::move(script));
  }
  return *script_;
}

bool AppSession::Capture(const std::string& name, std::string& error) {
  if (options_.out.empty()) {
    Log::Info("Capture \"" + name + "\" not saved: give --out DIR to keep captures");
    return true;
  }
  if (!IsPlainFileName(name)) {
    error = "a capture's name is a plain file name inside --out, got \"" + name + "\"";
    return false;
  }
  // Between frames the screen still holds the frame drawn last.
  const std::string path = (std::filesystem::path(options_.out) / (name + ".png")).string();
  if (auto written = WritePng(path, renderer_->Device().ReadScreen(), 3); !written) {
    error = written.Error();
    return false;
  }
  Log::Info("Captured " + path);
  return true;
}

void AppSession::FlyPhone() {
  if (!windowInput_) return;
  FlyControls& fly = windowInput_->Fly();
  // The keys flew the phone last frame: it goes there now. Until then the flight starts wherever
  // the camera path has taken it.
  if (windowInput_->Flown())
    runtime_->SetCameraPose(fly.GetPose());
  else if (runtime_->FollowsCameraPath())
    fly.SetPose(runtime_->Frame().CameraPose());
}

bool AppSession::Step() {
  if (engine_.QuitRequested()) return false;
  if (InterruptSignal()) {
    if (!interruptLogged_) Log::Warning(std::string("Interrupted by ") + InterruptName() + "; stopping");
    interruptLogged_ = true;
    return false;
  }
  // A full disk stops the run instead of writing on.
  if (output_ && !output_->Error().empty()) return false;
  if (HasWindow()) {
    glfwPollEvents();
    if (renderer_->Context().WindowShouldClose()) return false;
    FlyPhone();
  }
  engine_.Step();
  return true;
}

bool AppSession::Run(long long frames) {
  CatchInterrupts();
  Progress progress("frames", frames);
  for (long long frame = 0; frames == 0 || frame < frames; ++frame) {
    if (!Step()) break;
    if (frames > 0) progress.Update(frame + 1);
  }
  if (output_) {
    output_->Close();
    if (!output_->Error().empty()) {
      Log::Error("Writing frames failed: " + output_->Error());
      return false;
    }
  }
  if (script_ && script_->Failed()) return false;
  return InterruptSignal() == 0;
}

}  // namespace kelvaron::app
