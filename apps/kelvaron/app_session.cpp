#include "app_session.hpp"

#include <cstdlib>
#include <filesystem>

#include "depth_dump.hpp"
#include "ar_camera_driver.hpp"
#include "backends/desktop/android_bridge.hpp"
#include "backends/desktop/app_services.hpp"
#include "backends/desktop/input_script.hpp"
#include "backends/desktop/input_script_player.hpp"
#include "backends/desktop/window_input.hpp"
#include "backends/gl/frame_output.hpp"
#include "backends/gl/gl_renderer.hpp"
#include "backends/physics/bullet_physics_world.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/log.hpp"
#include "engine/ui/ui_system.hpp"
#include "platform/ar/ar_session.hpp"
#include "progress.hpp"

namespace kelvaron::app {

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
  if (depthDump_) engine_.RemoveSystem(depthDump_.get());
  depthDump_.reset();
  ui_.reset();
  script_.reset();
  windowInput_.reset();
  services_.reset();
  bridge_.reset();
  physics_.reset();
  if (arDriver_) engine_.RemoveSystem(arDriver_.get());
  arDriver_.reset();
  renderer_.reset();
  if (runtime_ && vimbra::VimbraRuntime::Current() == runtime_.get())
    vimbra::VimbraRuntime::SetCurrent(nullptr);
  runtime_.reset();
  Log::RemoveSink(logSink_);
}

bool AppSession::HasWindow() const { return renderer_ && !renderer_->Context().IsHeadless(); }

Result<void> AppSession::Init() {
  engine_.GetRandom().Seed(options_.seed);
  if (options_.fixedDt > 0) engine_.GetTime().SetFixedFrameTime(static_cast<float>(options_.fixedDt));
  engine_.GetInput().SetScreenSize(options_.screenWidth, options_.screenHeight);
  engine_.GetInput().SetOrientation(options_.orientation);

  // The AR runtime on its world first: the renderer's background and the depth hub read it.
  vimbra::VimbraRuntimeOptions ar;
  ar.screenSize = {options_.screenWidth, options_.screenHeight};
  ar.orientation = options_.orientation;
  auto runtime = vimbra::VimbraRuntime::Create(options_.world, ar);
  if (!runtime) return Fail("cannot open world \"" + options_.world + "\": " + runtime.Error());
  runtime_ = std::move(runtime).Value();
  vimbra::VimbraRuntime::SetCurrent(runtime_.get());
  engine_.Provide<IArSession>(runtime_.get());
  arDriver_ = std::make_unique<ArCameraDriver>(*runtime_);
  engine_.AddSystem(arDriver_.get());

  GlContext::Options gl;
  // Without a display there is no window to open: render off-screen, as --headless asks.
  const bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  gl.headless = options_.headless || !haveDisplay;
  gl.width = options_.screenWidth;
  gl.height = options_.screenHeight;
  auto renderer = GlRenderer::Create(engine_, gl);
  if (!renderer && !options_.headless) {
    Log::Warning("No window (" + renderer.Error() + "); rendering headless");
    gl.headless = true;
    renderer = GlRenderer::Create(engine_, gl);
  }
  if (!renderer) return Fail(renderer.Error());
  renderer_ = std::move(renderer).Value();

  physics_ = std::make_unique<BulletPhysicsWorld>(engine_);
  bridge_ = std::make_unique<DesktopAndroidBridge>(engine_);
  services_ = std::make_unique<DesktopAppServices>(engine_);

  // Input comes before the UI system, so the UI sees this frame's touches.
  if (HasWindow()) windowInput_ = std::make_unique<WindowInput>(engine_, renderer_->Context().Window());
  if (!options_.script.empty()) {
    auto script = LoadInputScript(options_.script, engine_.GetAssets().Root().string());
    if (!script) return Fail(script.Error());
    script_ = std::make_unique<InputScriptPlayer>(engine_, std::move(script).Value());
  }
  ui_ = std::make_unique<UiSystem>(engine_);

  if (!options_.dumpDepth.empty()) {
    depthDump_ = std::make_unique<DepthDump>(options_.dumpDepth);
    if (auto r = depthDump_->Prepare(); !r) return Fail(r.Error());
    engine_.AddSystem(depthDump_.get());
  }
  if (!options_.out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.out, ec);
    if (ec) return Fail("cannot create " + options_.out + ": " + ec.message());
    FrameOutput::Options out;
    out.directory = options_.out;
    out.pngEvery = 1;
    out.videoFile = (std::filesystem::path(options_.out) / "run.mp4").string();
    output_ = std::make_unique<FrameOutput>(renderer_->Device(), out);
  }
  return {};
}

bool AppSession::Run(long long frames) {
  Progress progress("frames", frames);
  for (long long frame = 0; frames == 0 || frame < frames; ++frame) {
    if (engine_.QuitRequested()) break;
    if (HasWindow() && renderer_->Context().WindowShouldClose()) break;
    engine_.Step();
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
  return true;
}

}  // namespace kelvaron::app
