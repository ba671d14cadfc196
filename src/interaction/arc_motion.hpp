#pragma once
// Moves one paint ball along its ballistic arc in the physics step (position Verlet with gravity
// and an added velocity), and replaces it with a splat when it reaches its target. The arrival
// test looks at the whole path of each step, not only where the step ends, so fast balls on long
// shots arrive too. A ball that falls below -MaxYValue is destroyed.
//
// On arrival the splat (template `Splat`) is placed at the target pose under the ball's parent,
// its mesh renderer gets SplatMaterial and its first particle renderer ParticleMaterial. Unset
// materials leave the template's own. A splat that sizes itself by its distance from the camera
// (ScaleToView) has its particle burst (size, speed, gravity) sized by the same factor.
#include <memory>

#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Material;
class ParticleSystemRenderer;
class SceneObject;
class ObjectTemplate;

class ArcMotion : public Component {
 public:
  std::shared_ptr<ObjectTemplate> Splat;
  float MaxDistanceFromTarget = 0.1f;  // metres
  float MaxYValue = 5.0f;              // metres below the origin
  std::shared_ptr<Material> ParticleMaterial;
  std::shared_ptr<Material> SplatMaterial;
  std::shared_ptr<Material> ProjectileMaterial;

  // Puts the ball at `initialPosition` at rest, with its gravity and target pose.
  void Initialize(Vec3 initialPosition, float gravity, Vec3 destinyPosition,
                  Quat destinyRotation);
  // Adds a velocity (m/s), taken at the next physics step.
  void AddImpulse(Vec3 impulse);

  void Start() override;
  void FixedUpdate() override;

  // Whether the segment from `a` to `b` passes within `radius` of `target`.
  static bool SegmentReaches(Vec3 a, Vec3 b, Vec3 target, float radius);

 private:
  void Arrive();
  void ScaleParticles(SceneObject& splat, ParticleSystemRenderer& particles) const;

  Vec3 _lastPosition{0.0f};
  Vec3 _impulse{0.0f};
  float _gravity = 0.0f;
  Vec3 _destinyPosition{0.0f};
  Quat _destinyRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool _arrived = false;
};

}  // namespace kelvaron
