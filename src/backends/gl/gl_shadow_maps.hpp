#pragma once
// Shadow maps of the lights that cast shadows, rendered for one camera before it draws, and the
// values lit shaders need to sample them (kelvaron.glsl, KvShadow).
//
// For each of the first kMaxShadowMaps directional or spot lights (in the order the camera's
// lighting lists them) whose Shadows is not None, the shadow casters (renderers with CastShadows,
// opaque queues, in the layers of both the camera's and the light's culling masks) are drawn with
// "Hidden/ShadowCaster" into an RFloat map that holds, per texel, the nearest caster's distance
// along the light's view axis in metres (cleared far away). A directional light's map is an
// orthographic box around the first ShadowDistance metres in front of the camera, snapped to whole
// texels so that shadows do not crawl as the camera moves; a spot light's is its cone up to Range.
//
// Published as globals: "kv_ShadowMap0/1", "kv_ShadowMatrix0/1" (world to map UV and window depth),
// "kv_ShadowDepthRow" (per map the row of the light's view matrix that gives its view z),
// "kv_ShadowInfo" (normal bias, texel size) and, per light of the lighting list,
// "kv_LightShadow" (map index or -1, strength, 1 for soft, bias). Without the caster shader no
// light casts shadows.
#include <memory>
#include <vector>

#include "core/math.hpp"

namespace kelvaron {

class Camera;
class Engine;
class GlRenderDevice;
class Light;
class Material;
class RenderTexture;

class GlShadowMaps {
 public:
  static constexpr int kMaxShadowMaps = 2;
  static constexpr int kMaxLights = 8;

  explicit GlShadowMaps(GlRenderDevice& device) : _device(device) {}
  // Renders the maps for `camera` and sets the globals; `lights` as the lighting lists them.
  void Render(Engine& engine, const Camera& camera, const std::vector<Light*>& lights);
  // The light's view and projection for its map (exposed for tests and benchmarks).
  static void LightMatrices(const Light& light, const Camera& camera, int resolution, Mat4& view,
                            Mat4& projection);
  int RenderedMaps() const { return _rendered; }

 private:
  GlRenderDevice& _device;
  std::shared_ptr<Material> _caster;
  bool _casterLookedUp = false;
  std::shared_ptr<RenderTexture> _maps[kMaxShadowMaps];
  int _rendered = 0;
};

}  // namespace kelvaron
