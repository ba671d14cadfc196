#pragma once
// A sun half a metre above the touched real surface relights the camera image. The first touch
// that begins places it and starts the effect; before that the image passes through unchanged.
// A held or moving touch does not move the sun, only a new one does.
//
// Hooks: start (the sun at the real surface under the screen centre; the main camera renders a
// depth texture), every frame (touch, then the material's anchor), image post-processing (through
// RelightingMaterial once initialised). The post-processing runs on the main camera through a
// relay when this component sits elsewhere. On destroy the relay goes and the camera's depth
// texture mode is put back. Where depth has no value under the touch the sun stays put.
//
// Sized by the view: for a touched surface nearer than kAuthoredDistanceM the sun's height above it
// and the reach of its light ("_SunRadius", kSunRadiusM at that distance) shrink with the
// surface's distance, down to kMinScale of them. Where the sun would stand above the top of the
// screen (a desk seen steeply from above with the phone held sideways), it is lowered towards the
// surface until it shows below kSunInViewBelow of the screen's height, to at least a tenth of
// its height.
#include <memory>

#include "core/math.hpp"
#include "effects/camera_settings_guard.hpp"
#include "effects/image_effect_relay.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Camera;
class Material;

class SunbeamRelightingController : public Component {
 public:
  std::shared_ptr<Material> RelightingMaterial;

  static const Vec3 _lightRelativePosition;  // (0, 0.5, 0)
  static constexpr float kAuthoredDistanceM = 2.0f;
  static constexpr float kMinScale = 0.25f;
  static constexpr float kSunRadiusM = 0.7f;
  static constexpr float kSunInViewBelow = 0.8f;  // of the screen's height
  static constexpr float kLoweringFactor = 0.8f;
  static constexpr int kLoweringSteps = 10;  // 0.8^10: about a tenth

  bool Initialized() const { return _initialized; }
  Vec3 SunPosition() const { return _sunPosition; }
  Vec3 LightAnchorPosition() const { return _lightAnchorPosition; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;
  bool HasRenderImage() const override { return true; }

 private:
  // The sun's height above `surface` (a share of its height as made, starting at `scale`) at
  // which the camera sees it below the top of the screen.
  float KeptInView(const Camera& camera, const Vec3& surface, float scale) const;

  Vec3 _lightAnchorPosition{0.0f};
  Vec3 _sunPosition = _lightRelativePosition;
  bool _initialized = false;
  float _globalAlphaValue = 1;
  float _sunScale = 1;
  Ref<ImageEffectRelay> _relay;
  CameraSettingsGuard _settings;
};

}  // namespace kelvaron
