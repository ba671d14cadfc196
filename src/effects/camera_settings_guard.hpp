#pragma once
// What a camera effect may change on the camera it works on (HDR, depth texture mode, target
// texture) and the renderer's anti-aliasing count, taken when the effect first changes them and
// put back when it is done, so that leaving a demo leaves the base scene's camera as it was.
#include <memory>

#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class RenderTexture;

class CameraSettingsGuard {
 public:
  // Takes the camera's current settings (again only after Restore).
  void Take(Camera& camera);
  bool Taken() const { return _taken; }
  // Puts the taken settings back on the camera (if it still exists) and forgets them.
  void Restore();

 private:
  Ref<Camera> _camera;
  bool _taken = false;
  bool _allowHdr = false;
  int _depthTextureMode = 0;
  std::shared_ptr<RenderTexture> _target;
  int _antiAliasing = 1;
};

}  // namespace kelvaron
