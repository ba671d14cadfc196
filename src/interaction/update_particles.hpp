#pragma once
// One state of the GPU particles, advanced by the simulation camera this component sits on: the
// camera renders the next state into Target1 (it becomes the camera's target on start when the
// camera has none), and after each of its renders Target1 is copied into Target0, the state the
// simulation and draw shaders read (ping-pong).
//
// Reset() writes InitialState into Target0, or zeros (no particle alive) when unset. Without a
// render device, or without Target0 or Target1, the steps do nothing. On destroy the camera's
// target goes back to what it was.
#include <memory>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class RenderTexture;
class Texture;

class UpdateParticles : public Component {
 public:
  std::shared_ptr<Texture> InitialState;
  std::shared_ptr<RenderTexture> Target0;  // current state
  std::shared_ptr<RenderTexture> Target1;  // next state

  void Reset();

  void Start() override;
  void OnPostRender() override;
  void OnDestroy() override;

 private:
  Ref<Camera> _camera;
  bool _targetSet = false;  // this component made Target1 the camera's target
};

}  // namespace kelvaron
