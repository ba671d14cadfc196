/*
 * Feeds a simulation camera its own output: Start points the camera at Target1 and seeds Target0,
 * and OnPostRender copies each finished render back for the next one to read. Reset can be called
 * again later to restart from the seed.
 */
#include "interaction/update_particles.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/scene_object.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

namespace {
// All zeros: the state of no particle at all.
const std::shared_ptr<Texture2D>& BlackTexture() {
  static const auto black = [] {
    auto t = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA8, false);
    t->SetName("Black");
    return t;
  }();
  return black;
}
}  // namespace

// Only Target0 is written. Whatever Target1 holds returns at the next OnPostRender unless the
// camera draws over it first.
void UpdateParticles::Reset() {
  IRenderDevice* device = GetEngine().Service<IRenderDevice>();
  if (!device || !Target0) return;
  Texture* initial = InitialState ? InitialState.get() : BlackTexture().get();
  device->Blit(initial, Target0.get(), nullptr, -1);
}

void UpdateParticles::Start() {
  _camera = GetComponent<Camera>();
  // A camera that already has a target keeps it, and _targetSet stays false so that OnDestroy
  // leaves it alone.
  if (_camera && Target1 && !_camera->TargetTexture()) {
    _camera->SetTargetTexture(Target1);
    _targetSet = true;
  }
  Reset();
}

void UpdateParticles::OnPostRender() {
  IRenderDevice* device = GetEngine().Service<IRenderDevice>();
  if (!device || !Target0 || !Target1) return;
  device->Blit(Target1.get(), Target0.get(), nullptr, -1);
}

void UpdateParticles::OnDestroy() {
  // A target that someone else set in the meantime is kept.
  if (_targetSet && _camera && _camera->TargetTexture() == Target1.get())
    _camera->SetTargetTexture(std::shared_ptr<RenderTexture>());
}

KELVARON_REGISTER_CLASS(UpdateParticles, [](auto& c) {
  c.Field("InitialState", &UpdateParticles::InitialState);
  c.Field("Target0", &UpdateParticles::Target0);
  c.Field("Target1", &UpdateParticles::Target1);
  c.Method("Reset", &UpdateParticles::Reset);
})

}  // namespace kelvaron
