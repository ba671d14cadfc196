/*
 * Turns each started camera into a finished image. Render takes one camera through a fixed
 * sequence: choose the targets, set the light and camera globals, clear, draw the opaque and then
 * the transparent queue, run the image effects and leave the result in the camera's own target or
 * the screen. Shaders get their values through the device's global property sheet, so a later
 * setter replaces what an earlier step left there. GlCommandContext tells the command buffers run
 * between the steps which target is the camera's. Depth textures are cached per camera from frame
 * to frame.
 */
#include "backends/gl/gl_camera_renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "backends/gl/gl_render_device.hpp"
#include "backends/gl/gl_shader_library.hpp"
#include "core/geometry.hpp"
#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/light.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_settings.hpp"
#include "engine/rendering/render_state.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {
namespace {

// The light arrays are padded to this length whatever the number of lights in use.
constexpr int kMaxLights = 8;

// A render item with its sort keys copied next to it, so that sorting doesn't go back to the
// renderer or the material.
struct QueuedItem {
  RenderItem item;
  bool receiveShadows;
  int queue;
  int sortingOrder;
  float distance;  // along the camera's view axis
};

// Hooks of the camera object's components; a failing hook is logged and the frame goes on.
template <typename Fn>
void ForCameraComponents(Camera& camera, const char* hook, Fn fn) {
  auto components = camera.GetObject().Components();  // hooks may add components
  for (auto& c : components) {
    // Checked just before each call, because the hook of an earlier component may have destroyed
    // or disabled this one.
    if (!c || c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
    try {
      fn(*c);
    } catch (const std::exception& e) {
      Log::Error(std::string(hook) + " of " + c->ClassName() + " on '" +
                 camera.GetObject().Name() + "' failed: " + e.what());
    }
  }
}

std::vector<QueuedItem> CollectItems(Engine& engine, Camera& camera) {
  const auto planes = camera.FrustumPlanes();
  const Vec3 eye = camera.GetTransform().Position();
  const Vec3 forward = camera.GetTransform().Forward();
  std::vector<QueuedItem> out;
  std::vector<RenderItem> items;
  for (Renderer* r : engine.FindObjectsOfType<Renderer>()) {
    const int layer = r->Layer();
    // The range check comes first, since shifting by a negative amount or by more than 31 is
    // undefined. Layer 5 tests the bit with value 32.
    if (layer < 0 || layer > 31 || !(camera.CullingMask & (1 << layer))) continue;
    if (!TestPlanesAABB(planes, r->WorldBounds())) continue;
    items.clear();
    r->CollectRenderItems(camera, items);
    for (const RenderItem& item : items) {
      if (!item.mesh || !item.material) continue;
      // Column 3 of the matrix is the item's origin in the world. The distance is its depth along
      // the view and not its straight-line distance: with the eye at zero and forward (0, 0, 1),
      // an item at (3, 0, 10) gets 10.
      const Vec3 position(item.objectToWorld[3]);
      out.push_back({item, r->ReceiveShadows, item.material->RenderQueue(), r->SortingOrder,
                     glm::dot(position - eye, forward)});
    }
  }
  return out;
}

}  // namespace

void GlCameraRenderer::RenderAll(Engine& engine) {
  std::vector<Camera*> cameras = engine.FindObjectsOfType<Camera>();
  // Stable, so cameras of equal depth keep the order in which the engine lists them.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->Depth < b->Depth; });
  for (Camera* camera : cameras)
    if (camera->Started()) Render(*camera);
  // Forget depth textures of cameras that are gone.
  std::erase_if(_depthTextures, [](const auto& entry) { return !entry.second.camera; });
}

void GlCameraRenderer::SetCameraGlobals(Camera& camera, int width, int height) {
  PropertySheet& g = _device.Globals();
  const Mat4 view = camera.WorldToCameraMatrix();
  const Mat4 projection = camera.ProjectionMatrix();
  _device.SetViewProjection(view, projection);
  // With near 1 and far 100 the depth parameters below are (-99, 100, -0.99, 1). Depth 0 gives 1 /
  // 1, an eye depth of 1; depth 1 gives 1 / 0.01, an eye depth of 100. These formulas hold only
  // for a depth that grows from 0 at the near plane to 1 at the far plane.
  const float n = camera.NearClipPlane, f = camera.FarClipPlane;
  const Vec3 eye = camera.GetTransform().Position();
  g.SetVector(PropertyToId("_WorldSpaceCameraPos"), Vec4(eye, 1.0f));
  g.SetVector(PropertyToId("_ScreenParams"),
              Vec4(float(width), float(height), 1.0f + 1.0f / width, 1.0f + 1.0f / height));
  g.SetVector(PropertyToId("_ProjectionParams"), Vec4(1.0f, n, f, 1.0f / f));
  // For window depth d: 1 / eye depth = z * d + w, and 1 / (x * d + y) is depth / far.
  g.SetVector(PropertyToId("_ZBufferParams"),
              Vec4(1.0f - f / n, f / n, (1.0f - f / n) / f, (f / n) / f));
  g.SetMatrix(PropertyToId("kv_MatrixInvV"), glm::inverse(view));
  g.SetMatrix(PropertyToId("kv_MatrixInvP"), glm::inverse(projection));
  g.SetMatrix(PropertyToId("kv_MatrixInvVP"), glm::inverse(projection * view));
  const Engine& engine = camera.GetEngine();
  const float t = static_cast<float>(engine.GetTime().TimeSinceStart());
  // The same clock at four speeds: after 20 seconds the vector is (1, 20, 40, 60).
  g.SetVector(PropertyToId("_Time"), Vec4(t / 20.0f, t, t * 2.0f, t * 3.0f));
  g.SetFloat(PropertyToId("_DeltaTime"), engine.GetTime().DeltaTime());
}

void GlCameraRenderer::SetLights(Engine& engine, const Camera& camera) {
  std::vector<Light*> lights = engine.FindObjectsOfType<Light>();
  // Directional lights go first so that the limit drops other lights before them. With 3
  // directional and 10 point lights that pass the mask, all 3 and the first 5 point lights are
  // used.
  std::stable_partition(lights.begin(), lights.end(),
                        [](const Light* l) { return l->Type == LightType::Directional; });
  std::vector<Vec4> positions, colors, spots;
  std::vector<Light*> used;
  for (Light* l : lights) {
    if (static_cast<int>(positions.size()) == kMaxLights) break;
    // One shared layer bit is enough for a light to count. A light skipped here takes none of the
    // kMaxLights places.
    if (!(l->CullingMask & camera.CullingMask)) continue;
    used.push_back(l);
    const Transform& t = l->GetTransform();
    // Directional lights: w = 0 and xyz the direction towards the light.
    if (l->Type == LightType::Directional) positions.emplace_back(-t.Forward(), 0.0f);
    else positions.emplace_back(t.Position(), 1.0f);
    // Intensity is multiplied into the colour, which leaves the fourth component free for the
    // range.
    colors.emplace_back(l->LightColor.r * l->Intensity, l->LightColor.g * l->Intensity,
                        l->LightColor.b * l->Intensity, l->Range);
    // SpotAngle is the full cone, so 60 degrees stores cos 30, about 0.87. The value for other
    // lights lies below every possible cosine, so a test of an angle's cosine against it always
    // passes.
    const float cosHalf = l->Type == LightType::Spot
                              ? std::cos(glm::radians(l->SpotAngle * 0.5f))
                              : -2.0f;  // no cone
    spots.emplace_back(t.Forward(), cosHalf);
  }
  PropertySheet& g = _device.Globals();
  // Taken before the padding below, which would otherwise make the count kMaxLights every time.
  g.SetInt(PropertyToId("kv_LightCount"), static_cast<int>(positions.size()));
  positions.resize(kMaxLights, Vec4(0.0f));
  colors.resize(kMaxLights, Vec4(0.0f));
  spots.resize(kMaxLights, Vec4(0, 0, 1, -2));
  g.SetVectorArray(PropertyToId("kv_LightPosition"), positions);
  g.SetVectorArray(PropertyToId("kv_LightColor"), colors);
  g.SetVectorArray(PropertyToId("kv_LightSpot"), spots);
  g.SetColor(PropertyToId("kv_AmbientColor"), RenderSettings::AmbientLight());
  g.SetTexture(PropertyToId("kv_ReflectionTexture"), RenderSettings::CustomReflection());
  g.SetInt(PropertyToId("kv_HasReflectionTexture"), RenderSettings::CustomReflection() ? 1 : 0);
  // `used` has the same order as the arrays above, so index i means the same light in both.
  _shadows.Render(engine, camera, used);
  // Follows the shadow pass, because the number of maps is known only then.
  _device.Shaders().SetRendererKeyword("KV_NO_SHADOWS", _shadows.RenderedMaps() == 0);
}

void GlCameraRenderer::Clear(Camera& camera, RenderTexture& target, RenderTexture* finalTarget) {
  const CameraClearFlags flags = camera.ClearFlags;
  // Keeping what is there: a separate colour target starts from the final target's pixels.
  if ((flags == CameraClearFlags::Depth || flags == CameraClearFlags::Nothing) && finalTarget &&
      finalTarget != &target)
    _device.BlitTo(finalTarget, &target, nullptr, -1);
  _device.BindTarget(&target);
  GlPassTimes::Scope timed(_device.PassTimes(), "clear", [&] { return camera.GetObject().Name(); },
                           target.Width(), target.Height());
  // glClear obeys the write masks, so a mask left off by an earlier draw would keep old pixels or
  // depth in the target.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const Color c = camera.BackgroundColor;
  glClearColor(c.r, c.g, c.b, c.a);
  glClearDepth(1.0);
  // Skybox clears to the background colour just as SolidColor does. Nothing clears neither buffer.
  if (flags == CameraClearFlags::Skybox || flags == CameraClearFlags::SolidColor)
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  else if (flags == CameraClearFlags::Depth)
    glClear(GL_DEPTH_BUFFER_BIT);
}

void GlCameraRenderer::RunEvent(Camera& camera, CameraEvent event, GlCommandContext& context) {
  for (const auto& buffer : camera.GetCommandBuffers(event)) {
    _device.RunCommands(*buffer, context);
    // A command buffer may have switched targets; the next buffer and the steps after it expect
    // the camera's target again.
    _device.SetActiveRenderTarget(context.cameraTarget);
  }
}

// The texture is made again only when the target's size changes, but its contents are copied on
// every call. The camera reference stored in the entry is what lets RenderAll drop the entry once
// the camera is gone.
void GlCameraRenderer::MakeDepthTexture(Camera& camera, RenderTexture& colorTarget) {
  auto& entry = _depthTextures[camera.InstanceId()];
  entry.camera = &camera;
  if (!entry.texture || entry.texture->Width() != colorTarget.Width() ||
      entry.texture->Height() != colorTarget.Height()) {
    entry.texture = std::make_shared<RenderTexture>(colorTarget.Width(), colorTarget.Height(),
                                                    TextureFormat::RFloat, false, false);
    entry.texture->SetName("CameraDepthTexture");
    entry.texture->SetFilter(FilterMode::Point);
    entry.texture->SetWrap(WrapMode::Clamp);
  }
  _device.CopyDepth(colorTarget, *entry.texture);
  _device.Globals().SetTexture(PropertyToId("_CameraDepthTexture"), entry.texture);
}

void GlCameraRenderer::Render(Camera& camera) {
  Engine& engine = camera.GetEngine();
  // Runs before anything is read from the camera, so a hook can still change its target, clear
  // flags or HDR setting for this frame.
  ForCameraComponents(camera, "OnPreRender", [](Component& c) { c.OnPreRender(); });

  // Targets: the camera's own or the screen; effects, HDR or a target without depth render
  // into a separate colour target first.
  RenderTexture* finalTarget = camera.TargetTexture() ? camera.TargetTexture() : &_device.Screen();
  std::vector<Component*> effects;
  for (auto& c : camera.GetObject().Components())
    if (c && !c->IsDestroyed() && c->IsActiveAndEnabled() && c->HasRenderImage())
      effects.push_back(c.get());
  const bool hdr = camera.AllowHdr;
  const int width = finalTarget->Width(), height = finalTarget->Height();
  // An HDR camera on an RGBA8 target renders into RGBAHalf first, to keep values above 1 for the
  // effects. Without effects, a target that has depth and another format is drawn into directly.
  const bool separate = !effects.empty() || !finalTarget->HasDepthBuffer() ||
                        (hdr && finalTarget->Format() == TextureFormat::RGBA8);
  GlCommandContext context;
  GlTemporaries temporaries(_device, &context);
  std::shared_ptr<RenderTexture> colorHolder;
  if (separate)
    colorHolder = temporaries.Take(width, height, 24,
                                   hdr ? TextureFormat::RGBAHalf : TextureFormat::RGBA8,
                                   FilterMode::Bilinear);
  RenderTexture& colorTarget = separate ? *colorHolder : *finalTarget;

  context.cameraTarget = &colorTarget;
  context.cameraSize = {width, height};
  _device.SetActiveRenderTarget(&colorTarget);
  SetLights(engine, camera);  // draws the shadow maps with the lights' own views
  // Has to come after SetLights: the shadow maps are drawn with other view and projection
  // matrices, and this puts the camera's own in place for the draws that follow.
  SetCameraGlobals(camera, width, height);
  Clear(camera, colorTarget, finalTarget);

  std::vector<QueuedItem> items = CollectItems(engine, camera);
  // An item whose queue equals kTransparentQueueStart still counts as opaque.
  std::vector<QueuedItem> opaque, transparent;
  for (const QueuedItem& q : items)
    (q.queue <= RenderQueue::kTransparentQueueStart ? opaque : transparent).push_back(q);
  // Queue decides first, then sorting order, and distance only between equals. Near items go first
  // so that the depth test can reject hidden pixels behind them before they are shaded.
  std::stable_sort(opaque.begin(), opaque.end(), [](const QueuedItem& a, const QueuedItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return a.distance < b.distance;
  });
  std::stable_sort(transparent.begin(), transparent.end(),
                   [](const QueuedItem& a, const QueuedItem& b) {
                     if (a.queue != b.queue) return a.queue < b.queue;
                     if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
                     // The reverse of the opaque order: blending needs what lies behind to be in
                     // the target already.
                     return a.distance > b.distance;
                   });
  auto draw = [&](const std::vector<QueuedItem>& queue) {
    // Bound again for each queue, since command buffers and the depth copy run between the two.
    _device.BindTarget(&colorTarget);
    const int receive = PropertyToId("kv_ReceiveShadows");
    for (const QueuedItem& q : queue) {
      // The flag is a global and not part of the material, so it is set before every draw;
      // otherwise an item would take over the value of the one before it.
      _device.Globals().SetInt(receive, q.receiveShadows ? 1 : 0);
      _device.DrawMesh(*q.item.mesh, q.item.subMesh, q.item.objectToWorld, *q.item.material, -1);
    }
  };

  RunEvent(camera, CameraEvent::BeforeForwardOpaque, context);
  draw(opaque);
  // Copied between the two queues, so the texture holds the depth of opaque items without the
  // transparent ones, and buffers from AfterForwardOpaque on can read it.
  if (camera.DepthTextureMode & kDepthTextureDepth) {
    RunEvent(camera, CameraEvent::BeforeDepthTexture, context);
    MakeDepthTexture(camera, colorTarget);
    RunEvent(camera, CameraEvent::AfterDepthTexture, context);
  }
  RunEvent(camera, CameraEvent::AfterForwardOpaque, context);
  // No skybox is drawn between these two events; they run so that buffers attached to them still
  // take effect.
  RunEvent(camera, CameraEvent::BeforeSkybox, context);
  RunEvent(camera, CameraEvent::AfterSkybox, context);
  RunEvent(camera, CameraEvent::BeforeForwardAlpha, context);
  draw(transparent);
  RunEvent(camera, CameraEvent::AfterForwardAlpha, context);
  RunEvent(camera, CameraEvent::BeforeImageEffects, context);

  // Image effects: each reads the previous result; the last writes the final target.
  RenderTexture* source = &colorTarget;
  // With three effects the picture goes from the colour target to a first temporary, to a second
  // one and then to the final target. One effect writes straight to the final target.
  for (std::size_t i = 0; i < effects.size(); ++i) {
    RenderTexture* destination = finalTarget;
    if (i + 1 < effects.size())
      destination =
          temporaries.Take(width, height, 0, colorTarget.Format(), FilterMode::Bilinear).get();
    _device.SetActiveRenderTarget(destination);
    // A failing effect is logged and the chain goes on, with its destination as the next effect's
    // source.
    try {
      effects[i]->OnRenderImage(*source, *destination);
    } catch (const std::exception& e) {
      Log::Error(std::string("OnRenderImage of ") + effects[i]->ClassName() + " failed: " + e.what());
    }
    source = destination;
  }
  // With effects the last one has already written the final target, and without a separate target
  // the scene was drawn there directly, so only the remaining case needs a copy.
  if (effects.empty() && separate) _device.BlitTo(&colorTarget, finalTarget, nullptr, -1);
  // From here on the command buffers work on the finished picture, so RunEvent must go back to the
  // final target and not to the colour target.
  context.cameraTarget = finalTarget;
  _device.SetActiveRenderTarget(finalTarget);
  RunEvent(camera, CameraEvent::AfterImageEffects, context);
  RunEvent(camera, CameraEvent::AfterEverything, context);
  GlRenderDevice::FinishRendering(*finalTarget);

  ForCameraComponents(camera, "OnPostRender", [](Component& c) { c.OnPostRender(); });

  _device.SetActiveRenderTarget(nullptr);
}

}  // namespace kelvaron
