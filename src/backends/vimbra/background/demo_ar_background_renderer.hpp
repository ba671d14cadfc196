#pragma once
// The demo variant of the background renderer, kept beside the AR runtime's own: scenes swap its
// material for a demo's background effect (by setting its shared material), and the depth demos
// drive its shader's brightness and gamma values. It also keeps the plain camera image at the
// screen's size in a render texture, redrawn every frame before opaque geometry whatever material
// draws the background, and published as the global texture "_DemoBackgroundCameraImage" for
// effects that freeze or reproject the camera image (the stereo photo).
#include <memory>

#include "backends/vimbra/background/vimbra_background_renderer.hpp"

namespace kelvaron {

class Camera;
class CommandBuffer;
class RenderTexture;

class DemoARBackgroundRenderer : public VimbraBackgroundRenderer {
 public:
  static const char* const kCameraImageTextureName;  // "_DemoBackgroundCameraImage"

  DemoARBackgroundRenderer();

  // The camera image at the size of the screen (of the camera on this object).
  const std::shared_ptr<RenderTexture>& CameraImageTexture() const { return _screenImage; }

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  std::shared_ptr<RenderTexture> _screenImage;
  std::shared_ptr<Material> _plain;  // the camera image as it is, whatever the swapped material
  std::shared_ptr<CommandBuffer> _copy;
};

}  // namespace kelvaron
