/*
 * Hovers point lights around a focus point in the scene and hands their screen positions, colours
 * and intensities to a relighting material. FocusPoint's transform links the two steps of each
 * frame: UpdateShader projects it and places the lights around it, then UpdateTouch may move it to
 * the surface under a finger. A touch therefore shows in the lights on the next frame. Start makes
 * sure a focus point exists, which the other methods rely on without checking.
 */
#include "effects/points_relighting_controller.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "depth/truncate.hpp"
#include "depth/view_measure.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/light.hpp"
#include "engine/rendering/material.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"

namespace kelvaron {

const char* const PointsRelightingController::_aspectRatioPropertyName = "_AspectRatio";
const char* const PointsRelightingController::_touchPositionPropertyName = "_TouchPosition";
const Vec3 PointsRelightingController::_lightOffset{0.0f, 0.4f, 0.0f};

// Gives an offset whose components each stay between -1 and 1. The axes run at different speeds
// for the first two lights, so their paths do not look like a simple circle; at t = 0 light 0 is
// at about (0.36, 0.64, 0.98). Lights from index 2 on share one path and move in step.
Vec3 PointsRelightingController::Wobble(int light, float t) {
  switch (light) {
    case 0: return {std::cos(1.2f * t + 1.2f), std::sin(1.6f * t + 0.7f), std::cos(1.5f * t + 0.2f)};
    case 1: return {std::cos(1.7f * t + 1.0f), std::sin(1.4f * t), std::sin(1.2f * t)};
    default: return {std::cos(1.8f * t + 0.5f), std::sin(1.8f * t + 0.2f), std::cos(1.4f * t)};
  }
}

void PointsRelightingController::Start() {
  if (!FocusPoint) {
    SceneObject* focus = GetEngine().CreateObject("Relighting Focus", GetObject().GetScene());
    // Remembered separately so that OnDestroy removes only a focus object made here, not one set
    // in the scene.
    _ownFocusObject = focus;
    FocusPoint = focus;
  }
  const Vec3 centre = DepthSource::GetVertexInWorldSpaceFromScreenUV({0.5f, 0.5f}, nullptr);
  // Without depth at the screen centre the result is not finite, and the focus stays where it is.
  if (math::IsFinite(centre)) FocusPoint->GetTransform().SetPosition(centre);
  UpdateShader();
  UpdateTouch();
}

void PointsRelightingController::Update() {
  UpdateShader();
  UpdateTouch();
}

void PointsRelightingController::OnDestroy() {
  if (SceneObject* focus = _ownFocusObject.Get()) GetEngine().Destroy(focus);
}

void PointsRelightingController::SwitchMode() {
  // Cycles through four modes, or the first two when colour and depth modes are off. If they are
  // switched off while mode 3 is active, (3 + 1) % 2 gives 0, so the next switch lands back in the
  // allowed range.
  const int count = _enableColorDepthMode ? 4 : 2;
  _renderMode = static_cast<RelightingMode>((static_cast<int>(_renderMode) + 1) % count);
}

void PointsRelightingController::ChangeRelightingIntensity(float value) { _globalDarkness = value; }

// Moves the focus to the surface seen at a screen pixel. Returns false and leaves the focus alone
// when that pixel has no finite position, so a hole in the depth does not throw the lights away.
bool PointsRelightingController::MoveFocusToScreenPixel(int x, int y) {
  const Vec3 world = DepthSource::GetVertexInWorldSpaceFromScreenXY(x, y, nullptr);
  if (!math::IsFinite(world)) return false;
  FocusPoint->GetTransform().SetPosition(world);
  return true;
}

void PointsRelightingController::UpdateShader() {
  const Input& input = GetEngine().GetInput();
  const int w = input.ScreenWidth(), h = input.ScreenHeight();
  // At least 1, because these values divide the projected positions below.
  const float width = static_cast<float>(std::max(1, w));
  const float height = static_cast<float>(std::max(1, h));
  // Done before the projection, so the anchor and lights of this frame already use the new focus.
  if (_renderMode == RelightingMode::LightsFollowScreenCenter) MoveFocusToScreenPixel(w / 2, h / 2);
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) return;
  const Vec3 s = camera->WorldToScreenPoint(FocusPoint->GetTransform().Position());
  // Turns pixels into fractions of the screen, so x = 540 on a 1080 pixel wide screen becomes 0.5;
  // z is passed on undivided.
  _screenAnchorPosition = {s.x / width, s.y / height, s.z};

  const int count = static_cast<int>(PointLights.size());
  if (count > _maxNumPointlights && !_warnedTooManyLights) {
    Log::Warning("PointsRelightingController drives at most " + std::to_string(_maxNumPointlights) +
                 " point lights; " + std::to_string(count - _maxNumPointlights) +
                 " more are left out.");
    _warnedTooManyLights = true;
  }
  // Lights hover and wobble by the room's measures at the room's distances; closer surfaces get
  // them closer in, so that they light a desk seen from half a metre rather than wash it out.
  const float scale = view_measure::ScaleFor(
      glm::length(FocusPoint->GetTransform().Position() - camera->GetTransform().Position()),
      kAuthoredDistanceM, kMinScale, 1.0f);
  const float t = static_cast<float>(GetEngine().GetTime().TimeSinceStart());
  for (int i = 0; i < std::min(count, _maxNumPointlights); ++i) {
    SceneObject* object = PointLights[static_cast<std::size_t>(i)].Get();
    if (!object) continue;
    // The object itself rests at the hover point, 0.4 above the focus at scale 1 and 0.2 at scale
    // 0.5. The wobble is added only to the position sent to the shader, so it never builds up from
    // frame to frame.
    object->GetTransform().SetPosition(FocusPoint->GetTransform().Position() + _lightOffset * scale);
    const Vec3 p = camera->WorldToScreenPoint(object->GetTransform().Position() +
                                              0.3f * scale * Wobble(i, t));
    _pointlightPositions[i] = {p.x / width, p.y / height, p.z, 1.0f};
    const Light* light = object->GetComponent<Light>();
    // An object without a Light component is sent as transparent black with zero intensity.
    const Color c = light ? light->LightColor : Color(0, 0, 0, 0);
    _pointlightColors[i] = {c.r, c.g, c.b, c.a};
    _pointlightIntensities[i] = light ? light->Intensity : 0.0f;
  }

  // The anchor and the light objects have been updated by now, so they follow the focus even
  // without a material.
  if (!RelitMaterial) return;
  RelitMaterial->SetVector(_touchPositionPropertyName, Vec4(_screenAnchorPosition, 0.0f));
  const int quotient = w > 0 ? h / w : 0;
  RelitMaterial->SetVector(_aspectRatioPropertyName, Vec4(1, static_cast<float>(quotient), 0, 0));
  RelitMaterial->SetVectorArray("_PointLightPositions",
                                {std::begin(_pointlightPositions), std::end(_pointlightPositions)});
  RelitMaterial->SetFloatArray("_PointLightIntensities", {std::begin(_pointlightIntensities),
                                                          std::end(_pointlightIntensities)});
  RelitMaterial->SetVectorArray("_PointLightColors",
                                {std::begin(_pointlightColors), std::end(_pointlightColors)});
  RelitMaterial->SetFloat("_GlobalDarkness", _globalDarkness);
  // A negative radius means it has not been read yet. The material's own value is taken once,
  // before the next line overwrites it; reading it every frame would scale it again and again, at
  // scale 0.5 turning 2 into 1, then 0.5, then 0.25.
  if (_lightRadius < 0) _lightRadius = RelitMaterial->GetFloat("_LightRadius");
  if (_lightRadius > 0) RelitMaterial->SetFloat("_LightRadius", _lightRadius * scale);
  RelitMaterial->SetFloat("_RenderMode", static_cast<float>(_renderMode));
}

void PointsRelightingController::UpdateTouch() {
  const Input& input = GetEngine().GetInput();
  if (input.TouchCount() == 0) return;
  const Touch& touch = input.GetTouch(0);
  // The floor was set for a phone held upright; a shorter screen (a landscape recording) keeps
  // the same share of its height for the controls rather than losing most of its view to them.
  const float floor =
      kTouchFloorPixels * std::min(1.0f, static_cast<float>(input.ScreenHeight()) / kTallScreenPixels);
  // Touches in the strip at the bottom are left to the controls. A screen half as tall as
  // kTallScreenPixels gets half of kTouchFloorPixels, and taller screens get no more than the full
  // amount.
  if (touch.position.y <= floor) return;
  // Truncating keeps a touch inside the pixel it falls in: 1079.6 gives 1079, where rounding would
  // give 1080, one past the last column of a 1080 pixel wide screen.
  MoveFocusToScreenPixel(TruncateToInt(touch.position.x), TruncateToInt(touch.position.y));
}

KELVARON_REGISTER_CLASS(PointsRelightingController, [](auto& c) {
  using T = PointsRelightingController;
  c.Field("PointLights", &T::PointLights);
  c.Field("RelitMaterial", &T::RelitMaterial);
  c.Field("FocusPoint", &T::FocusPoint);
  c.Method("SwitchMode", &T::SwitchMode);
  c.Method("ChangeRelightingIntensity", &T::ChangeRelightingIntensity);
  c.Method("SetColorDepthModeEnabled", &T::SetColorDepthModeEnabled);
})

}  // namespace kelvaron
