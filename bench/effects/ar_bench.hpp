#pragma once
// A headless AR scene for the effect benchmarks: the desktop runtime over the room, an AR camera
// that follows it (advancing the runtime only when asked, so a benchmark can leave the simulated
// sensors out), the runtime made current for the depth data source, and optionally the GL
// renderer.
#include <memory>
#include <string>

#include "backends/gl/gl_renderer.hpp"
#include "backends/gl/gl_sensor_rasterizer.hpp"
#include "backends/vimbra/background/vimbra_background_renderer.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/engine_system.hpp"
#include "engine/rendering/camera.hpp"

namespace kelvaron::bench {

constexpr float kFrame = 1.0f / 30.0f;

// Follows the runtime's camera, as the app's driver does; advances it only when asked, so a
// benchmark can leave the simulated sensors out of what it measures.
class CameraFollower : public EngineSystem {
 public:
  CameraFollower(vimbra::VimbraRuntime& runtime) : _runtime(runtime) {}
  bool advance = false;
  void BeginFrame(Engine& engine) override {
    if (advance) _runtime.Update(kFrame);
    Camera* camera = Camera::Main(engine);
    if (!camera) return;
    const IArFrame& frame = _runtime.Frame();
    camera->GetTransform().SetPosition(frame.CameraPose().position);
    camera->GetTransform().SetRotation(frame.CameraPose().rotation);
    camera->SetProjectionMatrix(
        frame.ProjectionMatrix(camera->NearClipPlane, camera->FarClipPlane));
  }

 private:
  vimbra::VimbraRuntime& _runtime;
};

struct ArBench {
  Engine engine;
  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  std::unique_ptr<CameraFollower> follower;
  std::unique_ptr<GlRenderer> renderer;
  Camera* camera = nullptr;

  // `pipelined`: the runtime makes the next frame's sensor images while this one draws;
  // `profile`: the sensor profile by name (empty: the runtime's default); `sensorThreads`: the
  // threads that simulate the sensors (0: one per CPU the process may use).
  // `cameraSize`: the simulated camera image's size; `tracer`: how its ray caster holds the world;
  // `rasterSensors`: the camera image and depth drawn through OpenGL instead of ray cast.
  ArBench(Vec2i screen, Vec2i depthSize, bool render, bool pipelined = false,
          const std::string& profile = "", int sensorThreads = 0, Vec2i cameraSize = {640, 480},
          const vimbra::TracerOptions& tracer = {}, bool rasterSensors = false) {
    vimbra::VimbraRuntimeOptions options;
    options.screenSize = screen;
    options.sensors.depthSize = depthSize;
    // Another camera size keeps the field of view, as the app's --camera does.
    const Vec2 scale = Vec2(cameraSize) / Vec2(options.sensors.cameraSize);
    options.sensors.focalLength *= scale;
    options.sensors.principalPoint *= scale;
    options.sensors.cameraSize = cameraSize;
    options.sensors.tracer = tracer;
    options.sensors.threads = sensorThreads;
    if (rasterSensors) {
      options.sensors.rendering = SensorRendering::Raster;
      options.sensors.rasterizer = GlSensorRasterizers();
    }
    options.pipelined = pipelined;
    options.sensorProfile = profile;
    runtime = std::move(vimbra::VimbraRuntime::Create("room", options)).Value();
    engine.Provide<IArSession>(runtime.get());
    engine.GetInput().SetScreenSize(screen.x, screen.y);
    engine.CreateScene("Bench");
    SceneObject* cameraObject = engine.CreateObject("AR Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<Camera>();
    camera->NearClipPlane = 0.05f;
    cameraObject->AddComponent<VimbraBackgroundRenderer>();
    follower = std::make_unique<CameraFollower>(*runtime);
    engine.AddSystem(follower.get());
    if (render) renderer = std::move(GlRenderer::Create(engine, {})).Value();
    vimbra::VimbraRuntime::SetCurrent(runtime.get());
  }
  ~ArBench() {
    engine.Shutdown();
    renderer.reset();
    if (vimbra::VimbraRuntime::Current() == runtime.get()) vimbra::VimbraRuntime::SetCurrent(nullptr);
  }
  // Waits for the GPU by reading one pixel of the screen.
  void Finish() {
    Texture2D pixel(1, 1, TextureFormat::RGBA8, false);
    renderer->Device().ReadPixels(pixel, {0, 0, 1, 1}, 0, 0);
  }
};

}  // namespace kelvaron::bench
