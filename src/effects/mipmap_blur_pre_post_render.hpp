#pragma once
// Renders the main camera into a mip-mapped texture and draws that to the camera's own target
// through BlurMaterial, whose shader picks a mip level per pixel for the blur.
//
// On start it switches the camera to depth texture only, HDR off and the renderer's anti-aliasing
// to one sample, and makes the texture (screen size, 24-bit depth, mips regenerated after each
// render). Before each render of the camera the texture becomes its target (resized when the
// screen was); after it, the target goes back and the texture is drawn through BlurMaterial (a
// plain copy without one; a "Reduced" pass of its shader first, see reduced_pass_blit.hpp). On disable and destroy everything it changed on the camera goes back
// and the texture is freed. It must sit on a camera's object; elsewhere it does nothing.
#include <memory>

#include "effects/camera_settings_guard.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class Material;
class RenderTexture;

class MipmapBlurPrePostRender : public Component {
 public:
  std::shared_ptr<Material> BlurMaterial;

  static constexpr int _antiAliasing = 1;
  static constexpr int _depthBits = 24;

  const std::shared_ptr<RenderTexture>& RenderTarget() const { return _renderTexture; }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnPreRender() override;
  void OnPostRender() override;

 private:
  void SetUp();
  void TearDown();

  Ref<Camera> _camera;
  std::shared_ptr<RenderTexture> _renderTexture;
  std::shared_ptr<RenderTexture> _previousTarget;  // the camera's own target during a render
  bool _rendering = false;
  CameraSettingsGuard _settings;
};

}  // namespace kelvaron
