/*
 * Keeps two forms of the focus, a world position held by FocusPoint and a screen anchor sent to
 * the shader, and converts between them according to the render mode. Every frame the shader step
 * runs first and the touch step second, so an anchor set by a touch reaches the material on the
 * next frame. Derived classes supply the material, the number of modes and the touch counts that
 * may update the anchor.
 */
#include "effects/depth_blur_controller.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "depth/truncate.hpp"
#include "effects/depth_range_scan.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"

namespace kelvaron {

const char* const DepthBlurController::_aspectRatioPropertyName = "_AspectRatio";
const char* const DepthBlurController::_minDepthPropertyName = "_MinDepth";
const char* const DepthBlurController::_depthRangePropertyName = "_DepthRange";
const char* const DepthBlurController::_aperturePropertyName = "_Aperture";
const char* const DepthBlurController::_touchPositionPropertyName = "_TouchPosition";
const char* const DepthBlurController::_normalizedDepthMinName = "_NormalizedDepthMin";
const char* const DepthBlurController::_normalizedDepthMaxName = "_NormalizedDepthMax";
const char* const DepthBlurController::_renderModePropertyName = "_RenderMode";
const char* const DepthBlurController::_greyscalePheripheralPropertyName = "_GreyscalePheripheral";

void DepthBlurController::Start() {
  // With TapToFocus off, a focus object set in the scene is replaced as well, so this controller
  // then moves only an object of its own.
  if (!TapToFocus || !FocusPoint) {
    SceneObject* focus = GetEngine().CreateObject("Focus Point", GetObject().GetScene());
    // Remembering the created object apart from FocusPoint lets OnDestroy remove it without ever
    // destroying one that the scene supplied.
    _ownFocusObject = focus;
    FocusPoint = focus;
  }
  const Vec3 centre = DepthSource::GetVertexInWorldSpaceFromScreenUV({0.5f, 0.5f}, nullptr);
  if (math::IsFinite(centre)) FocusPoint->GetTransform().SetPosition(centre);
  UpdateShader();
  UpdateTouch();
}

void DepthBlurController::Update() {
  UpdateShader();
  UpdateTouch();
}

void DepthBlurController::OnDestroy() {
  if (SceneObject* focus = _ownFocusObject.Get()) GetEngine().Destroy(focus);
}

void DepthBlurController::SwitchToNextDepthOfFieldMode() {
  // The count comes from the derived class: with five modes, 4 wraps round to 0.
  _renderMode = (_renderMode + 1) % ModeCount();
}

void DepthBlurController::ToggleGreyscalePheripheral() { GreyscalePeripheral = !GreyscalePeripheral; }

void DepthBlurController::ChangeAperture(float value) {
  // A control that repeats its value must not restart the greyscale period.
  if (value == _aperture) return;
  _aperture = value;
  GreyscalePeripheral = true;
  // UpdateShader measures from this time: a change at 10.0 s keeps the periphery grey until the
  // first frame later than 10.5 s.
  _lastTouchTimestamp = static_cast<float>(GetEngine().GetTime().TimeSinceStart());
}

bool DepthBlurController::MoveFocusToScreenPixel(int x, int y) {
  const Vec3 world = DepthSource::GetVertexInWorldSpaceFromScreenXY(x, y, nullptr);
  if (!math::IsFinite(world) || !FocusPoint) return false;
  FocusPoint->GetTransform().SetPosition(world);
  return true;
}

void DepthBlurController::UpdateShader() {
  const Input& input = GetEngine().GetInput();
  // At least 1, so that the divisions below stay defined while the screen reports no size.
  const float width = static_cast<float>(std::max(1, input.ScreenWidth()));
  const float height = static_cast<float>(std::max(1, input.ScreenHeight()));
  Camera* camera = Camera::Main(GetEngine());
  // Projecting again every frame keeps the anchor on the world point while the camera moves. In
  // the other modes the anchor changes only in UpdateTouch.
  if (_renderMode == kFocusOnProjectedPoint && camera && FocusPoint) {
    const Vec3 s = camera->WorldToScreenPoint(FocusPoint->GetTransform().Position());
    _screenAnchorPosition = {s.x / width, s.y / height, s.z};
  }
  const float now = static_cast<float>(GetEngine().GetTime().TimeSinceStart());
  if (now - _lastTouchTimestamp > 0.5f) GreyscalePeripheral = false;

  // The anchor and the greyscale flag are brought up to date before this test, so they stay
  // current even while there is no material.
  Material* material = EffectMaterial();
  if (!material) return;
  material->SetVector(_touchPositionPropertyName, Vec4(_screenAnchorPosition, 0.0f));
  const int quotient = input.ScreenWidth() > 0 ? input.ScreenHeight() / input.ScreenWidth() : 0;
  material->SetVector(_aspectRatioPropertyName, Vec4(static_cast<float>(quotient), 1, 0, 0));
  material->SetFloat(_aperturePropertyName, _aperture);
  material->SetInt(_renderModePropertyName, _renderMode);
  material->SetInt(_greyscalePheripheralPropertyName, GreyscalePeripheral ? 1 : 0);

  if (!DepthSource::Initialized()) return;
  const auto range = ScanDepthRange(DepthSource::DepthArray(), DepthSource::DepthWidth(),
                                    DepthSource::DepthHeight(), _pixelSkip);
  if (!range) return;  // no depth image yet: keep the last range
  const float minM = static_cast<float>(range->min) * DepthSource::MillimeterToMeter;
  const float maxM = static_cast<float>(range->max) * DepthSource::MillimeterToMeter;
  material->SetFloat(_minDepthPropertyName, minM);
  // The shader gets the width of the range, not its far end: depths from 0.5 m to 4 m are sent as
  // 0.5 and 3.5.
  material->SetFloat(_depthRangePropertyName, maxM - minM);
}

void DepthBlurController::UpdateTouch() {
  const Input& input = GetEngine().GetInput();
  if (input.TouchCount() == 0) return;
  const Touch& touch = input.GetTouch(0);
  const float width = static_cast<float>(std::max(1, input.ScreenWidth()));
  const float height = static_cast<float>(std::max(1, input.ScreenHeight()));
  // On a screen 2000 pixels high, y from 400 to 1600 passes, both ends included.
  if (touch.position.y < 0.2f * height || touch.position.y > 0.8f * height) return;

  if (UpdatesAnchorWith(input.TouchCount())) {
    if (_renderMode == kFocusOnWorldAnchor) {
      Camera* camera = Camera::Main(GetEngine());
      Material* material = EffectMaterial();
      if (camera && FocusPoint) {
        const Vec3 s = camera->WorldToScreenPoint(FocusPoint->GetTransform().Position());
        const float dmin = material ? material->GetFloat(_normalizedDepthMinName) : 0.0f;
        const float dmax = material ? material->GetFloat(_normalizedDepthMaxName) : 0.0f;
        // Equal bounds leave no range to normalise over: the anchor sits at the near end.
        const float span = dmax - dmin;
        // Places the focus depth within the bounds read back from the material: a depth of 2
        // between 1 and 5 gives 0.25, and depths beyond the bounds stop at 0 or 1.
        const float z = std::abs(span) > 1e-6f ? std::clamp((s.z - dmin) / span, 0.0f, 1.0f) : 0.0f;
        _screenAnchorPosition = {s.x / width, s.y / height, z};
      }
    } else if (_renderMode == kFocusOnScreenPoint || _renderMode == kFocusOnProjectedPoint) {
      _screenAnchorPosition.z = 1;
    }
  }

  const int x = TruncateToInt(touch.position.x), y = TruncateToInt(touch.position.y);
  // Two modes move the world point, and a pixel without depth simply leaves it in place.
  // Screen-point mode leaves FocusPoint alone and stores the touch as a fraction of the screen:
  // (540, 1200) on 1080 x 2400 becomes (0.5, 0.5, 1).
  if (_renderMode == kFocusOnWorldAnchor || _renderMode == kFocusOnProjectedPoint)
    MoveFocusToScreenPixel(x, y);
  else if (_renderMode == kFocusOnScreenPoint)
    _screenAnchorPosition = {touch.position.x / width, touch.position.y / height, 1.0f};
}

}  // namespace kelvaron
