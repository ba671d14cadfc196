#pragma once
// Gives shaders the camera image as an ordinary screen-sized texture, "_BackgroundTexture", copied
// every frame after opaque geometry (so transparent geometry and image effects can read it), from
// the AR runtime's background renderer.
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class CommandBuffer;
class Renderer;

class BackgroundTextureProvider : public Component {
 public:
  static const std::string BackgroundTexturePropertyName;  // "_BackgroundTexture"

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  const std::shared_ptr<CommandBuffer>& GetCommandBuffer() const { return _commandBuffer; }

 private:
  Ref<Camera> _camera;
  Ref<Renderer> _backgroundRenderer;
  std::shared_ptr<CommandBuffer> _commandBuffer;
  int _backgroundTextureID = -1;
};

}  // namespace kelvaron
