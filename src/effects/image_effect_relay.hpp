#pragma once
// A camera image effect whose work is done by a component elsewhere: effects of demo scenes live
// in the demo, while the camera that runs image effects belongs to the base scene. The owner adds
// a relay to the camera's object and removes it when it goes (Attach / Detach below); the relay
// calls the owner's function in the camera's effect chain, or copies the image through unchanged
// when the function is unset.
#include <functional>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;

class ImageEffectRelay : public Component {
 public:
  using RenderFunction = std::function<void(RenderTexture& source, RenderTexture& destination)>;
  RenderFunction Render;

  // A relay on `camera`'s object calling `render`; null without a camera.
  static Ref<ImageEffectRelay> Attach(Camera* camera, RenderFunction render);
  // Drops the function at once (the owner may be going) and destroys the relay.
  static void Detach(Ref<ImageEffectRelay>& relay);

  void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;
  bool HasRenderImage() const override { return true; }
};

}  // namespace kelvaron
