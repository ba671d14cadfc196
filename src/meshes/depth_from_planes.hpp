#pragma once
// DepthFromPlanes: depth rendered from a plane instead of measured. A horizontal plane through the
// world position of `Target` is rendered, as the depth camera would see it, into a small texture
// (90 x 160 texels) in the layout and unit of the runtime's depth texture: depth-texture UVs, the
// millimetres along the viewing axis in the bits of a 5-6-5 texel, 0 where the ray misses the
// plane. The texture goes to the OcclusionImageEffect on this object, or else on the main camera
// (SetDepthTexture), which then treats the plane as the real surface.
//
// Hooks: on start (Initialize when Target is set), late every frame (nothing without Target;
// Initialize first when there is no material; then the view, inverse projection, plane position,
// depth intrinsics and the depth camera pose onto the material, and the texture redrawn through it),
// on destroy (the texture's holder object goes with the component).
//
// The holder object "DepthFromPlanes" under the main camera is found again rather than made anew
// on a second visit, so visits never pile up cameras or textures. Without a shader named
// "Quorrelin/PlaneDepth" no material is made: the error is logged once and occlusion keeps the
// measured depth.
#include <memory>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Material;
class RenderTexture;
class SceneObject;
class Transform;

class DepthFromPlanes : public Component {
 public:
  static constexpr const char* kShaderName = "Quorrelin/PlaneDepth";
  static constexpr int kTextureWidth = 90;
  static constexpr int kTextureHeight = 160;

  Ref<SceneObject> Target;  // its world position is the plane's position

  void Initialize();
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  const std::shared_ptr<RenderTexture>& Texture() const { return _texture; }
  Material* GetMaterial() const { return _material.get(); }

 private:
  std::shared_ptr<Material> _material;
  std::shared_ptr<RenderTexture> _texture;
  Vec4 _depthIntrinsics{0.0f};
  Vec2 _principalPoint{0.0f};
  Ref<SceneObject> _holder;
  bool _reportedMissingShader = false;
};

}  // namespace kelvaron
