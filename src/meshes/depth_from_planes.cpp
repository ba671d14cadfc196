/*
 * Draws a plane's depth into a small texture every frame and gives that texture to the occlusion
 * effect in place of measured depth. Initialize makes the material and texture, finds or creates
 * the holder, connects the effect and reads the depth camera's intrinsics. LateUpdate runs it
 * again while the material or the intrinsics are missing, so it must stay repeatable. After that
 * each frame only refreshes the material's inputs and redraws.
 */
#include "meshes/depth_from_planes.hpp"

#include "core/log.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"
#include "platform/render_device.hpp"
#include "shared/occlusion_image_effect.hpp"

namespace kelvaron {

namespace {
const char* const kHolderName = "DepthFromPlanes";
}  // namespace

void DepthFromPlanes::Start() {
  if (Target) Initialize();
}

void DepthFromPlanes::Initialize() {
  Camera* main = Camera::Main(GetEngine());
  auto shader = Shader::Find(GetEngine().GetAssets(), kShaderName);
  if (!shader) {
    // Returning here leaves the material null, so LateUpdate comes back every frame; the flag
    // keeps that to one log line.
    if (!_reportedMissingShader)
      Log::Error(std::string("DepthFromPlanes: no shader \"") + kShaderName +
                 "\"; occlusion keeps the measured depth.");
    _reportedMissingShader = true;
    return;
  }
  _material = std::make_shared<Material>(shader);
  if (main) {
    // A holder left by an earlier visit is adopted, unless it is already marked destroyed.
    for (Transform* child : main->GetTransform().Children())
      if (child->Object().Name() == kHolderName && !child->Object().IsDestroyed())
        _holder = &child->Object();
    if (!_holder) {
      SceneObject* holder = GetEngine().CreateObject(kHolderName);
      holder->GetTransform().SetParent(&main->GetTransform(), false);
      _holder = holder;
    }
  }
  // Repeated calls keep the same texture, so the effect's reference to it stays valid.
  if (!_texture) {
    // 5-6-5 fields in the colour channels, as the runtime's depth textures hold them.
    _texture = std::make_shared<RenderTexture>(kTextureWidth, kTextureHeight,
                                               TextureFormat::RGBA8, false, false);
    _texture->SetName("DepthFromPlanes");
    // Texels hold packed bit fields, so blending neighbours would give a meaningless depth.
    _texture->SetFilter(FilterMode::Point);
    _texture->SetWrap(WrapMode::Clamp);
  }
  // The effect on this object, or the one a factory put on the main camera.
  OcclusionImageEffect* effect = GetComponent<OcclusionImageEffect>();
  if (!effect && main) effect = main->GetComponent<OcclusionImageEffect>();
  if (effect) effect->SetDepthTexture(_texture);
  const Vec2i dimensions = DepthSource::ImageDimensions();
  const Vec2 focal = DepthSource::FocalLength();
  // Image size in x and y, focal lengths in z and w. LateUpdate takes a width of 0 as "not known
  // yet".
  _depthIntrinsics = Vec4(float(dimensions.x), float(dimensions.y), focal.x, focal.y);
  _principalPoint = DepthSource::PrincipalPoint();
}

void DepthFromPlanes::LateUpdate() {
  if (!Target) return;
  if (!_material) Initialize();
  // Initialize can return without a material when the shader is missing, hence the second test.
  if (!_material) return;
  Camera* main = Camera::Main(GetEngine());
  if (!main) return;
  if (_depthIntrinsics.x <= 0) Initialize();  // the hub had no depth yet
  _material->SetMatrix("_ViewMatrix", main->WorldToCameraMatrix());
  _material->SetMatrix("_InverseProjectionMatrix", glm::inverse(main->ProjectionMatrix()));
  // Only the position is passed on; turning or scaling the target does not change the plane.
  _material->SetVector("_PlanePosition", Vec4(Target->GetTransform().Position(), 0.0f));
  _material->SetVector("_TextureIntrinsics", _depthIntrinsics);
  _material->SetVector("_TexturePrincipalPoint", Vec4(_principalPoint, 0.0f, 0.0f));
  _material->SetVector("_TargetSize", Vec4(kTextureWidth, kTextureHeight, 0, 0));
  _material->SetMatrix("_DepthCameraToWorld", DepthSource::LocalToWorldMatrix());
  // There is no source texture: the shader works from the material values set above.
  if (auto* device = GetEngine().Service<IRenderDevice>())
    device->Blit(nullptr, _texture.get(), _material.get(), 0);
}

void DepthFromPlanes::OnDestroy() {
  if (_holder) GetEngine().Destroy(_holder.Get());
}

KELVARON_REGISTER_CLASS(DepthFromPlanes, [](auto& c) {
  c.Field("Target", &DepthFromPlanes::Target);
  c.Method("Initialize", &DepthFromPlanes::Initialize);
})

}  // namespace kelvaron
