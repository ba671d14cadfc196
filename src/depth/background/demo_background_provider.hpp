#pragma once
// Like BackgroundTextureProvider, but set up on start, copying before opaque geometry, and falling
// back to the demo background renderer when the AR runtime's own is missing.
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class CommandBuffer;
class Renderer;

class DemoBackgroundProvider : public Component {
 public:
  static const std::string BackgroundTexturePropertyName;  // "_BackgroundTexture"

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  const std::shared_ptr<CommandBuffer>& GetCommandBuffer() const { return _commandBuffer; }
  bool UsesDemoRenderer() const { return _useDemoRenderer; }

 private:
  void Attach();

  Ref<Camera> _camera;
  Ref<Renderer> _backgroundRenderer;
  Ref<Renderer> _demoRenderer;
  std::shared_ptr<CommandBuffer> _commandBuffer;
  bool _useDemoRenderer = false;
  int _backgroundTextureID = -1;
};

}  // namespace kelvaron
