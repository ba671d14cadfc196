#pragma once
// Shows what a camera renders: on creation the camera gets a render texture, and the image on the
// same object shows it. The texture has TextureSize pixels, or, when that is zero, the element's
// size on the screen at creation.
#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class RenderTexture;

class CameraImage : public Component {
 public:
  Ref<kelvaron::Camera> Camera;
  Vec2i TextureSize{0, 0};

  void OnCreate() override;
  RenderTexture* Texture() const;

 private:
  std::shared_ptr<RenderTexture> _texture;
};

}  // namespace kelvaron
