#pragma once
// Drives the depth-of-field material: the view blurs by distance from a touched focus point. The
// material is drawn by the scene (as a camera image effect); this only sets its properties. Five
// render modes: the three focus modes, the depth map and the plain camera image.
#include <memory>

#include "effects/depth_blur_controller.hpp"

namespace kelvaron {

class DepthOfFieldEffectController : public DepthBlurController {
 public:
  enum class DepthOfFieldRenderMode {
    FocusOnWorldAnchor = 0,
    FocusOnScreenPoint = 1,
    FocusOnProjectedPoint = 2,
    DepthMap = 3,
    CameraImage = 4,
  };

  std::shared_ptr<Material> DepthOfFieldMaterial;

 protected:
  Material* EffectMaterial() const override { return DepthOfFieldMaterial.get(); }
  int ModeCount() const override { return 5; }
  bool UpdatesAnchorWith(int) const override { return true; }
};

}  // namespace kelvaron
