#pragma once
// A sun that starts just behind and above a character and glides up above it, fading in, while
// this component is enabled. EnableLights(true) enables it and fixes the glide's source and target
// points in the character's frame at that moment; EnableLights(false) disables it.
//
// AvatarSceneController is the component that owns the character (it must offer it as an
// AvatarSource). Hooks while enabled: every frame (the main camera renders a depth texture; the
// sun's anchor and alpha go to MotionLightsMaterial), image post-processing (through the
// material once initialised, a plain copy otherwise). The post-processing runs on the main camera
// through a relay while enabled; disabling or destroying removes it and puts the camera's depth
// texture mode back. "Lights anchor set." and "Blit works." are logged once, not every frame.
#include <memory>

#include "core/math.hpp"
#include "effects/camera_settings_guard.hpp"
#include "effects/image_effect_relay.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Material;
class SceneObject;
class Transform;

class DepthMotionLightsController : public Component {
 public:
  std::shared_ptr<Material> MotionLightsMaterial;
  Ref<Component> AvatarSceneController;

  static constexpr float _fadeInTime = 1.0f;
  static const Vec3 _sourceOffset;       // (0, 0.25, -0.4), character's frame
  static const Vec3 _destinationOffset;  // (0, 1.25, -0.2)

  void EnableLights(bool enableLights);
  void SetAnchor(Transform* anchor);

  bool Initialized() const { return _initialized; }
  float GlobalAlphaValue() const { return _globalAlphaValue; }
  Vec3 SunPosition() const { return _sunPosition; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;
  bool HasRenderImage() const override { return true; }

 private:
  Transform* AvatarTransform(bool logErrors) const;

  Ref<SceneObject> _lightAnchor;  // the anchor transform's object
  Vec3 _lightAnchorPosition{0.0f};
  Vec3 _sunTargetPosition = _destinationOffset;
  Vec3 _sunPosition = _sourceOffset;
  bool _initialized = false;
  float _globalAlphaValue = 0;
  float _startTime = 0;
  bool _anchorLogged = false;
  bool _blitLogged = false;
  Ref<ImageEffectRelay> _relay;
  CameraSettingsGuard _settings;
};

}  // namespace kelvaron
