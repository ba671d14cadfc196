#include "effects/sunbeam_relighting_controller.hpp"

#include <cmath>

#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "depth/truncate.hpp"
#include "depth/view_measure.hpp"
#include "effects/sun_anchor.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/scene_object.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

const Vec3 SunbeamRelightingController::_lightRelativePosition{0.0f, 0.5f, 0.0f};

void SunbeamRelightingController::Start() {
  const Vec3 centre = DepthSource::GetVertexInWorldSpaceFromScreenUV({0.5f, 0.5f}, nullptr);
  if (math::IsFinite(centre)) _sunPosition = centre;
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) return;
  // The settings are taken before the depth mode is overwritten, so that Restore has the earlier
  // mode to put back.
  _settings.Take(*camera);
  camera->DepthTextureMode = kDepthTextureDepth;
  // On the camera's own object the image hook needs no relay, so one is attached only when this
  // component sits elsewhere.
  if (&camera->GetObject() != &GetObject())
    _relay = ImageEffectRelay::Attach(camera, [this](RenderTexture& source, RenderTexture& destination) {
      OnRenderImage(source, destination);
    });
}

void SunbeamRelightingController::Update() {
  const Input& input = GetEngine().GetInput();
  if (input.TouchCount() > 0 && input.GetTouch(0).phase == TouchPhase::Began) {
    const Touch& touch = input.GetTouch(0);
    const Vec3 surface = DepthSource::GetVertexInWorldSpaceFromScreenXY(
        TruncateToInt(touch.position.x), TruncateToInt(touch.position.y), nullptr);
    Camera* camera = Camera::Main(GetEngine());
    if (math::IsFinite(surface) && camera) {
      // Half a metre above a surface 2 m away; nearer surfaces get the sun nearer in, and its
      // light a shorter reach, so a desk seen from half a metre is lit rather than washed out.
      _sunScale = view_measure::ScaleFor(
          glm::length(surface - camera->GetTransform().Position()), kAuthoredDistanceM, kMinScale, 1.0f);
      _sunPosition = surface + _lightRelativePosition * KeptInView(*camera, surface, _sunScale);
      _initialized = true;
    }
  }
  Camera* camera = Camera::Main(GetEngine());
  if (!camera || !RelightingMaterial) return;
  RelightingMaterial->SetFloat("_SunRadius", kSunRadiusM * _sunScale);
  _lightAnchorPosition = SunAnchorOnScreen(*camera, *RelightingMaterial, _sunPosition);
  SetSunProperties(*RelightingMaterial, _lightAnchorPosition, _globalAlphaValue);
}

float SunbeamRelightingController::KeptInView(const Camera& camera, const Vec3& surface,
                                              float scale) const {
  // A camera looking steeply down at a desk, held sideways, sees little above the surface: the
  // sun is lowered towards it, a step at a time, until it shows below the top of the screen.
  const float top = kSunInViewBelow * static_cast<float>(camera.PixelHeight());
  float height = scale;
  for (int i = 0; i < kLoweringSteps; ++i) {
    const Vec3 s = camera.WorldToScreenPoint(surface + _lightRelativePosition * height);
    if (s.z > 0.0f && s.y <= top) break;
    height *= kLoweringFactor;
  }
  return height;
}

void SunbeamRelightingController::OnDestroy() {
  // The relay's callback captures this component, so it must be detached before the component goes
  // away.
  ImageEffectRelay::Detach(_relay);
  _settings.Restore();
}

void SunbeamRelightingController::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
  IRenderDevice* device = GetEngine().Service<IRenderDevice>();
  if (!device) return;
  if (RelightingMaterial && _initialized)
    device->Blit(&source, &destination, RelightingMaterial.get(), 0);
  else
    device->Blit(&source, &destination, nullptr, -1);
}

KELVARON_REGISTER_CLASS(SunbeamRelightingController, [](auto& c) {
  c.Field("RelightingMaterial", &SunbeamRelightingController::RelightingMaterial);
})

}  // namespace kelvaron
