#pragma once
// The mipmap blur twin of the depth-of-field controller: three focus modes, the anchor updated
// only by a single touch, and on start it puts a MipmapBlurPrePostRender on the main camera that
// renders the frame into a mip-mapped texture and draws it to the screen through
// MipmapBlurMaterial (the same material this controller drives). On destroy it takes that
// component off the camera again.
#include <memory>

#include "effects/depth_blur_controller.hpp"

namespace kelvaron {

class MipmapBlurPrePostRender;

class MipmapBlurEffectController : public DepthBlurController {
 public:
  enum class DepthOfFieldRenderMode {
    FocusOnWorldAnchor = 0,
    FocusOnScreenPoint = 1,
    FocusOnProjectedPoint = 2,
  };

  std::shared_ptr<Material> MipmapBlurMaterial;

  void Start() override;
  void OnDestroy() override;

 protected:
  Material* EffectMaterial() const override { return MipmapBlurMaterial.get(); }
  int ModeCount() const override { return 3; }
  bool UpdatesAnchorWith(int touchCount) const override { return touchCount == 1; }
};

}  // namespace kelvaron
