#pragma once
// Switches the snow's emission on and off. A request (EnableParticles) is applied in the next
// frame step: "_EmitParticles" on the velocity material becomes 1 or 0, and switching on also
// resets the velocity and position states so the snow starts afresh. Only the last request of a
// frame counts. On start emission is off and pending, so the first frame writes 0 (unless
// EmitOnStart asks for it on). Without a
// velocity material nothing is applied (the request stays pending).
#include <memory>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Material;
class MeshRenderer;
class UpdateParticles;

class DepthSnowParticlesController : public Component {
 public:
  std::shared_ptr<Material> ParticleVelocityMaterial;
  Ref<UpdateParticles> ParticlesVelocityState;
  Ref<UpdateParticles> ParticlesPositionState;
  Ref<MeshRenderer> ParticlesRenderer;
  // Asks for emission on start, for scenes that snow from the moment they load (the state still
  // begins off and pending, so the first frame resets the states and starts the snow).
  bool EmitOnStart = false;

  static const char* const kEmitParticles;  // "_EmitParticles"

  void EnableParticles(bool particlesEnabled);
  void MeshRendererEnabled(bool enable);

  bool ParticlesEnabled() const { return _particlesEnabled; }
  bool StateChangePending() const { return _particleStateChanged; }

  void Start() override;
  void Update() override;

 private:
  bool _particlesEnabled = false;
  bool _particleStateChanged = true;
};

}  // namespace kelvaron
