#pragma once
// A headless AR scene for judging the depth effects as they render: the desktop AR runtime over a
// world, the OpenGL device, and an AR camera that follows the runtime's camera pose and projection
// (with the camera background drawn behind everything). The effects' tests and the evaluation's
// rendered judges share it. One GL context serves a whole process (GlDevice); a scene that cannot
// open its world keeps the reason in `error` and has no runtime.
#include <functional>
#include <memory>
#include <string>

#include "backends/gl/gl_context.hpp"
#include "backends/gl/gl_render_device.hpp"
#include "backends/gl/gl_sensor_rasterizer.hpp"
#include "backends/vimbra/background/vimbra_background_renderer.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/image.hpp"
#include "engine/engine.hpp"
#include "engine/engine_system.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/shader.hpp"

namespace kelvaron::evaluation {

// One GL context for the whole test program; null (with the reason) where none can be made.
struct GlDevice {
  std::unique_ptr<GlContext> context;
  std::unique_ptr<GlRenderDevice> device;
  std::string error;
  // A process may refuse OpenGL: CPU test programs do, so that the leak checker never meets the
  // driver. When set, every ask runs this (a test failure there) and gets no device.
  static std::function<void()>& Refusal() {
    static std::function<void()> refusal;
    return refusal;
  }
  static GlDevice& Get() {
    if (Refusal()) {
      Refusal()();
      static GlDevice none{nullptr, nullptr, "OpenGL is refused in this process"};
      return none;
    }
    static GlDevice instance = [] {
      GlDevice d;
      auto context = GlContext::Create({});
      if (!context) {
        d.error = context.Error();
        return d;
      }
      d.context = std::move(context).Value();
      d.device = std::make_unique<GlRenderDevice>(*d.context);
      return d;
    }();
    return instance;
  }
};

// Moves the camera to the runtime's current frame before the frame's hooks. The test advances
// the runtime itself, so that several renders can see the same frame.
class ArCameraDriver : public EngineSystem {
 public:
  ArCameraDriver(vimbra::VimbraRuntime& runtime, Camera& camera)
      : _runtime(runtime), _camera(camera) {}
  void BeginFrame(Engine&) override {
    const IArFrame& frame = _runtime.Frame();
    const Pose pose = frame.CameraPose();
    _camera.GetTransform().SetPosition(pose.position);
    _camera.GetTransform().SetRotation(pose.rotation);
    _camera.SetProjectionMatrix(
        frame.ProjectionMatrix(_camera.NearClipPlane, _camera.FarClipPlane));
  }

 private:
  vimbra::VimbraRuntime& _runtime;
  Camera& _camera;
};

class ArScene {
 public:
  // `sensor` names a sensor profile; empty keeps "ideal". `seed` seeds the sensor noise.
  ArScene(Vec2i screen, ScreenOrientation orientation, const std::string& world = "room",
          const std::string& sensor = "", std::uint32_t seed = 1) {
    vimbra::VimbraRuntimeOptions options;
    options.sensorProfile = sensor;
    options.sensors.seed = seed;
    options.screenSize = screen;
    options.orientation = orientation;
    // Half the phone camera's resolution: colours are all the effect tests look at in it.
    options.sensors.cameraSize = {320, 240};
    options.sensors.focalLength *= 0.5f;
    options.sensors.principalPoint *= 0.5f;
    options.sensors.rasterizer = GlSensorRasterizers();
    auto created = vimbra::VimbraRuntime::Create(world, options);
    if (!created) {
      error = created.Error();
      return;
    }
    runtime = std::move(created).Value();
    GlDevice& gl = GlDevice::Get();
    if (!gl.device) {
      error = "no OpenGL context: " + gl.error;
      return;
    }
    GlRenderDevice& device = *gl.device;
    device.Globals().Clear();
    engine.Provide<IRenderDevice>(&device);
    engine.Provide<IArSession>(runtime.get());
    engine.GetInput().SetScreenSize(screen.x, screen.y);
    engine.GetInput().SetOrientation(orientation);
    engine.CreateScene("AR test");
    SceneObject* cameraObject = engine.CreateObject("AR Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<Camera>();
    camera->NearClipPlane = 0.05f;
    camera->FarClipPlane = 30.0f;
    camera->ClearFlags = CameraClearFlags::SolidColor;
    background = cameraObject->AddComponent<VimbraBackgroundRenderer>();
    driver = std::make_unique<ArCameraDriver>(*runtime, *camera);
    engine.AddSystem(driver.get());
    engine.AddSystem(&device);
  }
  ~ArScene() {
    engine.Shutdown();
    if (GlDevice::Get().device) GlDevice::Get().device->Globals().Clear();
  }

  GlRenderDevice& Device() { return *GlDevice::Get().device; }

  // A primitive ("Cube", "Sphere", ...) with a flat unlit colour, placed in the world.
  MeshRenderer* AddPrimitive(const std::string& primitive, Vec3 position, Vec3 scale, Color colour,
                             Quat rotation = Quat(1, 0, 0, 0)) {
    SceneObject* object = engine.CreateObject(primitive);
    object->SetActive(false);
    object->GetTransform().SetPosition(position);
    object->GetTransform().SetRotation(rotation);
    object->GetTransform().SetLocalScale(scale);
    object->AddComponent<MeshFilter>()->Primitive = primitive;
    auto* renderer = object->AddComponent<MeshRenderer>();
    auto material = std::make_shared<Material>(Shader::Find("Kelvaron/Unlit"));
    material->SetColor("_Color", colour);
    renderer->SetSharedMaterial(material);
    object->SetActive(true);
    return renderer;
  }

  // Renders `frames` frames of the runtime's current frame and returns the screen (top row
  // first).
  Image8 Render(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(1.0f / 30.0f);
    return Device().ReadScreen();
  }

  Engine engine;
  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  std::unique_ptr<ArCameraDriver> driver;
  Camera* camera = nullptr;
  VimbraBackgroundRenderer* background = nullptr;
  std::string error;
};

}  // namespace kelvaron::evaluation
