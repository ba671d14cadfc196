/*
 * Steps a thrown body from its last two positions: the velocity it carries over is the gap between
 * them, and an impulse counts for one step before it becomes part of that gap. Initialize has to
 * come before the first physics step, since it sets both positions and the target. FixedUpdate
 * hands each step's segment to SegmentReaches, and a hit leads to Arrive, which builds the splat
 * and has ScaleParticles size its burst.
 */
#include "interaction/arc_motion.hpp"

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/particle_system_renderer.hpp"
#include "engine/scene_object.hpp"
#include "interaction/scale_to_view.hpp"

namespace kelvaron {

void ArcMotion::Initialize(Vec3 initialPosition, float gravity, Vec3 destinyPosition,
                           Quat destinyRotation) {
  GetTransform().SetPosition(initialPosition);
  // Equal last and current positions make the carried gap zero, which is what puts the ball at
  // rest.
  _lastPosition = initialPosition;
  _gravity = gravity;
  _destinyPosition = destinyPosition;
  _destinyRotation = destinyRotation;
}

void ArcMotion::AddImpulse(Vec3 impulse) {
  _impulse += impulse;
}

void ArcMotion::Start() {
  if (auto* renderer = GetComponent<MeshRenderer>(); renderer && ProjectileMaterial)
    renderer->SetSharedMaterial(ProjectileMaterial);
}

bool ArcMotion::SegmentReaches(Vec3 a, Vec3 b, Vec3 target, float radius) {
  const Vec3 ab = b - a;
  const float lengthSquared = glm::dot(ab, ab);
  // Clamping keeps the closest point on the segment. From (0,0,0) to (2,0,0) with the target at
  // (1,0.05,0), t is 2/4 = 0.5 and the distance 0.05. A segment of no length tests `a` alone and
  // avoids dividing by zero.
  const float t = lengthSquared > 0.0f ? math::Clamp01(glm::dot(target - a, ab) / lengthSquared) : 0.0f;
  return glm::length(a + ab * t - target) <= radius;
}

void ArcMotion::FixedUpdate() {
  // Destruction may wait until the end of the frame, so a further physics step could still run;
  // the flag prevents a second splat.
  if (_arrived) return;
  const float dt = GetEngine().GetTime().FixedDeltaTime();
  Transform& transform = GetTransform();
  const Vec3 p = transform.Position();
  const Vec3 q = _lastPosition;
  _lastPosition = p;
  // p - q is a distance per step, not a speed, so it relies on a constant dt. With dt 0.02 an
  // impulse of 5 adds 0.1 m to this step, and the gap repeats it in later ones.
  const Vec3 next = p + (p - q) + _impulse * dt - Vec3(0.0f, _gravity, 0.0f) * dt * dt;
  transform.SetPosition(next);
  if (glm::length(next - p) > 0.0f) transform.SetRotation(math::LookRotation(next - p));
  _impulse = Vec3(0.0f);
  if (SegmentReaches(p, next, _destinyPosition, MaxDistanceFromTarget)) {
    Arrive();
    return;
  }
  if (next.y < -MaxYValue) GetEngine().Destroy(&GetObject());
}

void ArcMotion::ScaleParticles(SceneObject& splat, ParticleSystemRenderer& particles) const {
  // The burst is drawn in world space, so the splat's own size from the view does not reach it:
  // its spray is sized by the same factor, before it emits on start.
  const auto* scaler = splat.GetComponent<ScaleToView>();
  const Camera* camera = Camera::Main(GetEngine());
  if (!scaler || !camera) return;
  const float f =
      scaler->ScaleFor(glm::distance(_destinyPosition, camera->GetTransform().Position()));
  particles.Size *= f;
  particles.Speed *= f;
  particles.Gravity *= f;
}

void ArcMotion::Arrive() {
  _arrived = true;
  Engine& engine = GetEngine();
  if (Splat) {
    SceneObject* splat = engine.Instantiate(*Splat, GetTransform().Parent());
    splat->GetTransform().SetPositionAndRotation(_destinyPosition, _destinyRotation);
    if (auto* renderer = splat->GetComponent<MeshRenderer>(); renderer && SplatMaterial)
      renderer->SetSharedMaterial(SplatMaterial);
    if (auto* particles = splat->GetComponentInChildren<ParticleSystemRenderer>(true)) {
      if (ParticleMaterial) particles->SetSharedMaterial(ParticleMaterial);
      ScaleParticles(*splat, *particles);
    }
  }
  engine.Destroy(&GetObject());
}

KELVARON_REGISTER_CLASS(ArcMotion, [](auto& c) {
  c.Field("Splat", &ArcMotion::Splat);
  c.Field("MaxDistanceFromTarget", &ArcMotion::MaxDistanceFromTarget);
  c.Field("MaxYValue", &ArcMotion::MaxYValue);
  c.Field("ParticleMaterial", &ArcMotion::ParticleMaterial);
  c.Field("SplatMaterial", &ArcMotion::SplatMaterial);
  c.Field("ProjectileMaterial", &ArcMotion::ProjectileMaterial);
})

}  // namespace kelvaron
