#pragma once
// Puts the occlusion effect on the AR camera when the scene loads, and is the handle that the
// scene's controls drive it through.
#include <memory>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class OcclusionImageEffect;
class Shader;
class Texture;

class OcclusionImageEffectFactory : public Component {
 public:
  Ref<Camera> TargetCamera;  // the main camera when unset
  std::shared_ptr<Shader> OcclusionShader;
  std::shared_ptr<Shader> BlurShader;
  float OcclusionOffset = 0.08f;  // metres

  // Each sets one value of the effect on the target camera; without an effect they do nothing.
  void SetOcclusionEnabled(bool enabled);
  void SetWorldTransparency(float transparency);
  void SetProximityBlending(float proximityBlend);
  void SetEdgeBlending(float edgeBlend);
  void SetDepthTexture(std::shared_ptr<Texture> texture);

  void OnCreate() override;
  // The effect goes with the factory: it lives on a camera that outlives the demo scene.
  void OnDestroy() override;

  OcclusionImageEffect* Effect() const;

 private:
  Ref<OcclusionImageEffect> _effect;
};

}  // namespace kelvaron
