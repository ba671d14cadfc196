#pragma once
// Renders cameras, in increasing depth order, each through these steps:
//   OnPreRender of the camera object's components
//   shadow maps of the lights that cast shadows (gl_shadow_maps.hpp)
//   clear (background colour, depth only, or nothing)          BeforeForwardOpaque buffers
//   opaque renderers (queues up to 2500, near to far)          AfterForwardOpaque buffers
//   the camera depth texture "_CameraDepthTexture" when asked  (Before/AfterDepthTexture buffers)
//   BeforeSkybox, AfterSkybox, BeforeForwardAlpha buffers
//   transparent renderers (far to near)                        AfterForwardAlpha buffers
//   BeforeImageEffects buffers; OnRenderImage of the camera object's components in component
//   order, each from the previous one's destination; AfterImageEffects, AfterEverything buffers
//   OnPostRender of the camera object's components
// Renderers are culled by the camera's layer mask and frustum. Buffers at the G-buffer and
// lighting events are never run: rendering is forward only.
#include <map>
#include <memory>
#include <vector>

#include "backends/gl/gl_shadow_maps.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Engine;
class GlRenderDevice;
class RenderTexture;
struct GlCommandContext;

class GlCameraRenderer {
 public:
  explicit GlCameraRenderer(GlRenderDevice& device) : _device(device), _shadows(device) {}
  void RenderAll(Engine& engine);
  void Render(Camera& camera);

 private:
  void SetCameraGlobals(Camera& camera, int width, int height);
  // The lights of the camera's lighting, with their shadow maps rendered.
  void SetLights(Engine& engine, const Camera& camera);
  void Clear(Camera& camera, RenderTexture& target, RenderTexture* finalTarget);
  void DrawQueues(Camera& camera, bool opaque);
  void RunEvent(Camera& camera, CameraEvent event, GlCommandContext& context);
  void MakeDepthTexture(Camera& camera, RenderTexture& colorTarget);

  struct DepthEntry {
    Ref<Camera> camera;
    std::shared_ptr<RenderTexture> texture;
  };
  GlRenderDevice& _device;
  std::map<std::int64_t, DepthEntry> _depthTextures;
  GlShadowMaps _shadows;
};

}  // namespace kelvaron
