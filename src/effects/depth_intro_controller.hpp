#pragma once
// The intro: one screen that cycles six depth effects — a mesh wrap ("Midas"), the collision mesh,
// splats, the walking avatar, snow and rain. One control switches to the next effect (switching
// the objects each effect shows on or off), one triggers the current effect, one clears what the
// effects left, and one toggles the depth-map view.
//
// It owns nothing; every effect is a component or object set in the scene, and a missing one makes
// its switch or trigger do nothing. Hooks: start (the reticle hidden, snow and rain off).
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class AvatarPathController;
class BackgroundToDepthMapEffectController;
class DepthMeshCollider;
class MaterialWrapController;
class MeshRenderer;
class SceneObject;
class SplatCannon;

class DepthIntroController : public Component {
 public:
  enum class DepthEffects { Midas = 0, Collider = 1, Splat = 2, Avatar = 3, Snow = 4, Rain = 5 };
  static constexpr int kDepthEffectCount = 6;

  // Settings.
  Ref<BackgroundToDepthMapEffectController> DepthMapViz;
  Ref<kelvaron::MaterialWrapController> MaterialWrapController;
  Ref<DepthMeshCollider> ColliderController;
  Ref<SplatCannon> SplatController;
  Ref<AvatarPathController> AvatarController;
  Ref<SceneObject> SnowEffect;
  Ref<SceneObject> RainEffect;
  Ref<SceneObject> Robot;
  Ref<MeshRenderer> Reticle;

  // Bound to controls.
  void SwitchDepthEffect();
  void TriggerCurrentEffect();
  void Clear();
  void ToggleDepthTransition();

  void Start() override;

  DepthEffects CurrentDepthEffect() const { return _currentDepthEffect; }

 private:
  DepthEffects _currentDepthEffect = DepthEffects::Midas;
};

}  // namespace kelvaron
