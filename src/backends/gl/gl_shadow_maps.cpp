/*
 * Draws depth maps for the shadow-casting lights of one camera and publishes them, with the
 * matrices and biases, as global shader properties. Render walks the light list, gives each
 * suitable light the next free slot, asks LightMatrices for its view, and draws the casters with
 * one shared material. Two indices run side by side: the slot for the maps and their matrices, and
 * the light's place in the list for kv_LightShadow, whose x links the two. The maps are kept
 * between calls, so the next Render draws over them.
 */
#include "backends/gl/gl_shadow_maps.hpp"

#include <epoxy/gl.h>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "backends/gl/gl_render_device.hpp"
#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/light.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_settings.hpp"
#include "engine/rendering/render_state.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/rendering/shader.hpp"

namespace kelvaron {

namespace {

constexpr float kFar = 1e6f;  // what a texel without a caster holds

// Lights of other types get no map and keep the -1 entry in kv_LightShadow.
bool CastsShadows(const Light& light) {
  return light.Shadows != LightShadows::None &&
         (light.Type == LightType::Directional || light.Type == LightType::Spot);
}

}  // namespace

void GlShadowMaps::LightMatrices(const Light& light, const Camera& camera, int resolution,
                                 Mat4& view, Mat4& projection) {
  const Transform& t = light.GetTransform();
  if (light.Type == LightType::Spot) {
    view = math::ViewMatrix(t.Position(), t.Rotation());
    // The clamps keep the projection valid: the angle stays clear of 0 and 180 degrees, and the
    // far plane, at least 0.1, stays beyond the near plane at 0.05.
    const float angle = std::clamp(light.SpotAngle, 1.0f, 170.0f);
    projection = math::Perspective(angle, 1.0f, 0.05f, std::max(light.Range, 0.1f));
    return;
  }
  // A box around the near part of the camera's view: a sphere that holds the first
  // ShadowDistance metres of the frustum (wide cameras need the larger radius).
  const float distance = std::max(light.ShadowDistance, 0.5f);
  const Vec3 eye = camera.GetTransform().Position();
  const Vec3 centre = eye + camera.GetTransform().Forward() * (distance * 0.5f);
  // With a distance of 20 the centre lies 10 ahead of the eye and the radius is 15, so along the
  // view direction the sphere runs from 5 behind the eye to 25 ahead.
  const float radius = distance * 0.75f;
  const Quat rotation = t.Rotation();
  // Snap the centre to whole texels in the light's frame.
  const float texel = 2.0f * radius / static_cast<float>(resolution);
  // Snapping has to happen in the light's own axes, where x and y run along the map's texels. With
  // radius 15 and resolution 1024 the step is 30 / 1024, about 0.029. z is left alone, as it does
  // not shift the texel grid.
  Vec3 local = glm::inverse(rotation) * centre;
  local.x = std::floor(local.x / texel) * texel;
  local.y = std::floor(local.y / texel) * texel;
  const Vec3 snapped = rotation * local;
  // The origin is moved back four radii and the far plane lies at eight, which puts the centre
  // midway in depth. Casters between the light and the visible part, outside the sphere, therefore
  // still reach the map.
  const Vec3 origin = snapped - (rotation * Vec3(0, 0, 1)) * (radius * 4.0f);
  view = math::ViewMatrix(origin, rotation);
  projection = math::Orthographic(-radius, radius, -radius, radius, 0.05f, radius * 8.0f);
}

void GlShadowMaps::Render(Engine& engine, const Camera& camera, const std::vector<Light*>& lights) {
  PropertySheet& g = _device.Globals();
  // The arrays are set at full length on each call, so entries from an earlier camera do not
  // linger. An x of -1 means the light has no map.
  std::vector<Vec4> lightShadow(kMaxLights, Vec4(-1, 0, 0, 0));
  std::vector<Vec4> depthRows(kMaxShadowMaps, Vec4(0)), info(kMaxShadowMaps, Vec4(0));
  _rendered = 0;
  if (!_casterLookedUp) {
    // Set before the lookup, so a missing shader is warned about once and not searched for again.
    _casterLookedUp = true;
    std::string error;
    if (auto shader = Shader::Find(engine.GetAssets(), "Hidden/ShadowCaster", &error))
      _caster = std::make_shared<Material>(shader);
    else
      Log::Warning("No shadow caster shader (\"Hidden/ShadowCaster\"): lights cast no shadows.");
  }
  std::vector<RenderItem> items;
  for (std::size_t i = 0; i < lights.size() && i < std::size_t(kMaxLights); ++i) {
    const Light& light = *lights[i];
    if (!_caster || !CastsShadows(light) || _rendered == kMaxShadowMaps) continue;
    // Slots count only the lights that get a map. If light 0 casts nothing and light 1 is a spot
    // light, light 1 takes slot 0 and lightShadow[1].x is 0.
    const int slot = _rendered++;
    const int resolution = std::clamp(light.ShadowResolution, 64, 4096);
    auto& map = _maps[slot];
    // Maps are square, so comparing the width is enough to notice a new resolution.
    if (!map || map->Width() != resolution) {
      map = std::make_shared<RenderTexture>(resolution, resolution, TextureFormat::RFloat, true,
                                            false);
      map->SetName("ShadowMap" + std::to_string(slot));
      // Texels hold distances, and blending two across a caster's edge would give a distance at
      // which there is no surface.
      map->SetFilter(FilterMode::Point);
      map->SetWrap(WrapMode::Clamp);
    }
    Mat4 view, projection;
    LightMatrices(light, camera, resolution, view, projection);
    _device.BindTarget(map.get());
    // glClear obeys the write masks, so masks left off by an earlier draw would keep old depths in
    // the map.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(kFar, kFar, kFar, kFar);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    _device.SetViewProjection(view, projection);
    const int mask = camera.CullingMask & light.CullingMask;
    for (Renderer* r : engine.FindObjectsOfType<Renderer>()) {
      const int layer = r->Layer();
      if (!r->CastShadows || layer < 0 || layer > 31 || !(mask & (1 << layer))) continue;
      items.clear();
      r->CollectRenderItems(camera, items);
      for (const RenderItem& item : items) {
        if (!item.mesh || !item.material) continue;
        const int queue = item.material->RenderQueue();
        // The item's own material serves only for this test; the draw below uses the caster
        // material for each item.
        if (queue < RenderQueue::kGeometry || queue > RenderQueue::kTransparentQueueStart) continue;
        _device.DrawMesh(*item.mesh, item.subMesh, item.objectToWorld, *_caster, 0);
      }
    }
    // World to map UV (0..1) and window depth.
    const Mat4 toUv = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    // toUv halves and then adds 0.5, taking -1 to 0 and 1 to 1. For a spot light the result still
    // has to be divided by w.
    g.SetMatrix(PropertyToId("kv_ShadowMatrix" + std::to_string(slot)), toUv * projection * view);
    g.SetTexture(PropertyToId("kv_ShadowMap" + std::to_string(slot)), map);
    depthRows[std::size_t(slot)] = glm::row(view, 2);
    info[std::size_t(slot)] = Vec4(light.ShadowNormalBias, 1.0f / resolution, 0, 0);
    lightShadow[i] = Vec4(float(slot), std::clamp(light.ShadowStrength, 0.0f, 1.0f),
                          light.Shadows == LightShadows::Soft ? 1.0f : 0.0f, light.ShadowBias);
  }
  g.SetVectorArray(PropertyToId("kv_LightShadow"), lightShadow);
  g.SetVectorArray(PropertyToId("kv_ShadowDepthRow"), depthRows);
  g.SetVectorArray(PropertyToId("kv_ShadowInfo"), info);
}

}  // namespace kelvaron
