#pragma once
// What the depth-of-field and mipmap blur controllers share: a focus point on a real surface, a
// screen-space anchor for the shader, the aperture, the greyscale periphery and the render mode,
// set on the controller's material every frame; the shader blurs by comparing each pixel's depth
// with the focus depth. Neither draws anything itself.
//
// Hooks: start (the focus goes to the real surface under the screen centre), every frame (the
// shader update, then the touch step). Touches in the bottom and top fifth of the screen are
// ignored. Until the depth hub is initialised "_MinDepth" and "_DepthRange" keep their values.
// Without a material nothing is set. Where depth has no value under a point, the focus stays
// where it was. Without a focus transform in the scene the controller makes its own.
#include <memory>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Material;
class SceneObject;
class Transform;

class DepthBlurController : public Component {
 public:
  // The modes both controllers share; depth of field adds DepthMap (3) and CameraImage (4).
  static constexpr int kFocusOnWorldAnchor = 0;
  static constexpr int kFocusOnScreenPoint = 1;
  static constexpr int kFocusOnProjectedPoint = 2;

  Ref<SceneObject> FocusPoint;  // the object whose position is the focus
  bool TapToFocus = true;
  bool GreyscalePeripheral = false;

  static constexpr int _pixelSkip = 4;
  static const char* const _aspectRatioPropertyName;           // "_AspectRatio"
  static const char* const _minDepthPropertyName;              // "_MinDepth"
  static const char* const _depthRangePropertyName;            // "_DepthRange"
  static const char* const _aperturePropertyName;              // "_Aperture"
  static const char* const _touchPositionPropertyName;         // "_TouchPosition"
  static const char* const _normalizedDepthMinName;            // "_NormalizedDepthMin"
  static const char* const _normalizedDepthMaxName;            // "_NormalizedDepthMax"
  static const char* const _renderModePropertyName;            // "_RenderMode"
  static const char* const _greyscalePheripheralPropertyName;  // "_GreyscalePheripheral"

  void SwitchToNextDepthOfFieldMode();
  void ToggleGreyscalePheripheral();
  void ChangeAperture(float value);

  int RenderMode() const { return _renderMode; }
  void SetRenderMode(int mode) { _renderMode = mode; }
  float Aperture() const { return _aperture; }
  Vec3 ScreenAnchorPosition() const { return _screenAnchorPosition; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 protected:
  virtual Material* EffectMaterial() const = 0;
  virtual int ModeCount() const = 0;
  // Whether a touch step with `touchCount` touches updates the shader's anchor.
  virtual bool UpdatesAnchorWith(int touchCount) const = 0;

 private:
  void UpdateShader();
  void UpdateTouch();
  // Moves the focus to the real surface under a screen pixel; false where there is no depth.
  bool MoveFocusToScreenPixel(int x, int y);

  Vec3 _screenAnchorPosition{0.5f, 0.5f, 1.0f};
  int _renderMode = kFocusOnProjectedPoint;
  float _aperture = 0.9f;
  float _lastTouchTimestamp = 0;
  Ref<SceneObject> _ownFocusObject;
};

// The settings and controls both blur effects show to scenes and buttons, for the reflection of
// a class T derived from DepthBlurController (its own material field it adds itself).
template <typename T, typename Class>
void ReflectDepthBlurControls(Class& c) {
  c.template Field<Ref<SceneObject>>("FocusPoint", &T::FocusPoint);
  c.template Field<bool>("TapToFocus", &T::TapToFocus);
  c.template Field<bool>("GreyscalePeripheral", &T::GreyscalePeripheral);
  c.Method("SwitchToNextDepthOfFieldMode", &T::SwitchToNextDepthOfFieldMode);
  c.Method("ToggleGreyscalePheripheral", &T::ToggleGreyscalePheripheral);
  c.template Method<float>("ChangeAperture", &T::ChangeAperture);
}

}  // namespace kelvaron
