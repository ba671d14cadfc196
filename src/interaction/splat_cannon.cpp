/*
 * Throws balls from just in front of the main camera so that they arc onto this object's position.
 * Shoot works out the launch velocity, instantiates the ball under a container, gives it one
 * matching set of coloured materials and hands the flight to its ArcMotion. Start prepares those
 * material sets beforehand. Clear removes the balls and holds back touch shots for a second, while
 * direct calls to Shoot are not held back.
 */
#include "interaction/splat_cannon.hpp"

#include <cmath>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/scene_object.hpp"
#include "engine/spawn_container.hpp"
#include "interaction/arc_motion.hpp"

namespace kelvaron {
namespace {

// Returns a reference, so the empty case needs a static null to refer to. An index past the end
// gives the last entry: index 5 in a list of three gives entry 2.
const std::shared_ptr<Material>& Pick(const std::vector<std::shared_ptr<Material>>& list,
                                      std::size_t index) {
  static const std::shared_ptr<Material> none;
  if (list.empty()) return none;
  return list[std::min(index, list.size() - 1)];
}

std::shared_ptr<Material> Tinted(const std::shared_ptr<Material>& source, const Color& colour) {
  if (!source) return nullptr;
  // A copy is tinted because the source is shared; colouring it directly would recolour everything
  // else that uses it.
  auto copy = std::make_shared<Material>(*source);
  copy->SetColor("_Color", colour);
  return copy;
}

}  // namespace

void SplatCannon::Start() {
  BuildColourMaterials();
}

void SplatCannon::BuildColourMaterials() {
  // Equal counts are taken to mean that the materials are already set up per colour. With five
  // splat materials and one particle material, both other lists are rebuilt with five tinted
  // copies.
  if (SplatMaterials.size() == ParticleMaterials.size()) return;
  // Held by value, since Pick returns a reference into a list that is cleared just below.
  const std::shared_ptr<Material> ball = Pick(ProjectileMaterials, 0);
  const std::shared_ptr<Material> particle = Pick(ParticleMaterials, 0);
  ProjectileMaterials.clear();
  ParticleMaterials.clear();
  for (const auto& splat : SplatMaterials) {
    const Color colour = splat ? splat->GetColor("_Color") : Color::White();
    ParticleMaterials.push_back(Tinted(particle, colour));
    ProjectileMaterials.push_back(Tinted(ball, colour));
  }
}

// Solves the ballistic equation for the launch angle; the minus before the root picks the flatter
// of the two arcs. With speed 10, gravity 10 and a level target 5 away, the discriminant is 7500
// and the angle about 15 degrees. A negative discriminant means the target is out of reach at this
// speed, and the result is zero.
Vec3 SplatCannon::CalculateImpulseToDestiny(Vec3 proj_pos, float proj_speed, Vec3 target,
                                            float gravity) {
  const Vec3 d = target - proj_pos;
  const Vec3 h(d.x, 0.0f, d.z);
  const float x = glm::length(h);
  const float y = d.y;
  const float v = proj_speed;
  const float g = gravity;
  const float discriminant = v * v * v * v - g * (g * x * x + 2.0f * y * v * v);
  if (discriminant < 0.0f) return Vec3(0.0f);
  const float theta = std::atan2(v * v - std::sqrt(discriminant), g * x);
  // A target straight above or below has no horizontal direction, and dividing by its zero length
  // would give NaN.
  const Vec3 horizontal = x > 0.0f ? h / x : Vec3(0.0f);
  return horizontal * std::cos(theta) * v + Vec3(0, 1, 0) * std::sin(theta) * v;
}

void SplatCannon::Shoot() {
  Camera* camera = Camera::Main(GetEngine());
  if (!camera || !Projectile) return;
  if (!_root) _root = CreateSpawnContainer(*this, "Projectiles");
  const Transform& view = camera->GetTransform();
  const Vec3 target = GetTransform().Position();
  const Vec3 launch = view.Position() + view.Forward() * ForwardOffset;
  // The speed grows with the distance, so farther targets get faster shots: 3 away with a Velocity
  // of 5 gives 8.
  const float speed = glm::distance(target, launch) + Velocity;
  const Vec3 velocity = CalculateImpulseToDestiny(launch, speed, target, Gravity);
  SceneObject* ball = GetEngine().Instantiate(*Projectile, &_root->GetTransform());
  auto* arc = ball->GetComponent<ArcMotion>();
  if (!arc) return;
  // One index serves all three lists, so the ball, its particles and its splat share a colour.
  if (!SplatMaterials.empty()) {
    const auto colour = static_cast<std::size_t>(
        GetEngine().GetRandom().Range(0, static_cast<int>(SplatMaterials.size())));
    arc->ParticleMaterial = Pick(ParticleMaterials, colour);
    arc->SplatMaterial = Pick(SplatMaterials, colour);
    arc->ProjectileMaterial = Pick(ProjectileMaterials, colour);
  }
  // The ball is drawn in this very frame, before its own start would colour it: without its
  // colour now it flashes in the template's white right in front of the camera.
  if (auto* renderer = ball->GetComponent<MeshRenderer>(); renderer && arc->ProjectileMaterial)
    renderer->SetSharedMaterial(arc->ProjectileMaterial);
  // The launch point, gravity and target must be the ones the velocity was computed from, or the
  // arc misses.
  arc->Initialize(launch, Gravity, target, GetTransform().Rotation());
  arc->AddImpulse(velocity);
}

void SplatCannon::LateUpdate() {
  if (!TouchShoot || !_running) return;
  const Input& input = GetEngine().GetInput();
  if (input.TouchCount() == 0) return;
  const Touch& touch = input.GetTouch(0);
  // Only the frame in which the first touch begins counts, so a held finger fires once. On a
  // screen 2000 high, touches at y 1600 or more are ignored.
  if (touch.phase == TouchPhase::Began &&
      touch.position.y < 0.8f * static_cast<float>(input.ScreenHeight()))
    Shoot();
}

void SplatCannon::Clear() {
  _running = false;
  if (_root) {
    // Copied first, so the loop does not walk the container's own list while its children are
    // being destroyed.
    const std::vector<Transform*> children = _root->GetTransform().Children();
    for (Transform* child : children) GetEngine().Destroy(&child->Object());
  }
  StartSequence(ReEnable(), "ReEnable");
}

Sequence SplatCannon::ReEnable() {
  co_await Seconds{1.0f};
  _running = true;
}

void SplatCannon::OnDestroy() {
  if (_root) GetEngine().Destroy(_root.Get());
  _root = nullptr;
}

KELVARON_REGISTER_CLASS(SplatCannon, [](auto& c) {
  c.Field("Projectile", &SplatCannon::Projectile);
  c.Field("Gravity", &SplatCannon::Gravity);
  c.Field("Velocity", &SplatCannon::Velocity);
  c.Field("ForwardOffset", &SplatCannon::ForwardOffset);
  c.Field("ParticleMaterials", &SplatCannon::ParticleMaterials);
  c.Field("SplatMaterials", &SplatCannon::SplatMaterials);
  c.Field("ProjectileMaterials", &SplatCannon::ProjectileMaterials);
  c.Field("TouchShoot", &SplatCannon::TouchShoot);
  c.Method("Shoot", &SplatCannon::Shoot);
  c.Method("Clear", &SplatCannon::Clear);
})

}  // namespace kelvaron
