/*
 * Keeps the wanted emission state and a pending flag. Start and EnableParticles set both, and
 * Update carries them to the material and the particle states, then clears the flag.
 */
#include "interaction/depth_snow_particles_controller.hpp"

#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/scene_object.hpp"
#include "interaction/update_particles.hpp"

namespace kelvaron {

const char* const DepthSnowParticlesController::kEmitParticles = "_EmitParticles";

// Replaces a request made before start with EmitOnStart.
void DepthSnowParticlesController::Start() {
  _particlesEnabled = EmitOnStart;
  _particleStateChanged = true;
}

void DepthSnowParticlesController::EnableParticles(bool particlesEnabled) {
  _particlesEnabled = particlesEnabled;
  _particleStateChanged = true;
}

// Takes effect at once, outside the pending mechanism, and changes visibility without touching
// emission.
void DepthSnowParticlesController::MeshRendererEnabled(bool enable) {
  if (ParticlesRenderer) ParticlesRenderer->SetEnabled(enable);
}

void DepthSnowParticlesController::Update() {
  // Returning before the flag is cleared keeps the request waiting until a material is set.
  if (!ParticleVelocityMaterial || !_particleStateChanged) return;
  ParticleVelocityMaterial->SetFloat(kEmitParticles, _particlesEnabled ? 1.0f : 0.0f);
  // Switching off leaves both states as they are. Asking for emission while it is already on still
  // resets them, since the flag marks a request, not a change.
  if (_particlesEnabled) {
    if (ParticlesVelocityState) ParticlesVelocityState->Reset();
    if (ParticlesPositionState) ParticlesPositionState->Reset();
  }
  _particleStateChanged = false;
}

KELVARON_REGISTER_CLASS(DepthSnowParticlesController, [](auto& c) {
  c.Field("ParticleVelocityMaterial", &DepthSnowParticlesController::ParticleVelocityMaterial);
  c.Field("ParticlesVelocityState", &DepthSnowParticlesController::ParticlesVelocityState);
  c.Field("ParticlesPositionState", &DepthSnowParticlesController::ParticlesPositionState);
  c.Field("ParticlesRenderer", &DepthSnowParticlesController::ParticlesRenderer);
  c.Field("EmitOnStart", &DepthSnowParticlesController::EmitOnStart);
  c.Method("EnableParticles", &DepthSnowParticlesController::EnableParticles);
  c.Method("MeshRendererEnabled", &DepthSnowParticlesController::MeshRendererEnabled);
})

}  // namespace kelvaron
