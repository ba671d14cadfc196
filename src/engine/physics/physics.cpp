/*
 * Forwards the static physics calls to the current engine's simulation, looked up anew on each
 * call, and resolves hits and contacts to the objects they concern. Scene supplies the simulation,
 * and each caller handles null itself.
 */
#include "engine/physics/physics.hpp"

#include "engine/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/contact.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/physics/rigidbody.hpp"

namespace kelvaron {

PhysicsScene* PhysicsScene::Of(const Engine& engine) {
  return engine.Service<PhysicsScene>();
}

PhysicsScene* Physics::Scene() {
  Engine* engine = Engine::Current();
  return engine ? PhysicsScene::Of(*engine) : nullptr;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  PhysicsScene* scene = Scene();
  if (!scene) return false;
  std::optional<RaycastHit> found = scene->Raycast(ray, maxDistance, layerMask);
  if (!found) return false;
  // Written only on a hit, so after a miss the caller's `hit` keeps its old contents.
  hit = *found;
  return true;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  RaycastHit ignored;
  return Raycast(ray, ignored, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  PhysicsScene* scene = Scene();
  return scene ? scene->RaycastAll(ray, maxDistance, layerMask) : std::vector<RaycastHit>{};
}

Vec3 Physics::Gravity() {
  PhysicsScene* scene = Scene();
  return scene ? scene->Gravity() : kDefaultGravity;
}

void Physics::SetGravity(const Vec3& gravity) {
  // Without a simulation the value is dropped, and Gravity goes on returning the default.
  if (PhysicsScene* scene = Scene()) scene->SetGravity(gravity);
}

// ---- Hits and contacts ----

Rigidbody* RaycastHit::GetRigidbody() const {
  Collider* c = collider.Get();
  // Looked up at the time of the call, so enabling, disabling or reparenting after the cast can
  // change the answer.
  return c ? c->AttachedRigidbody() : nullptr;
}

SceneObject* RaycastHit::Object() const {
  if (Rigidbody* body = GetRigidbody()) return &body->GetObject();
  Collider* c = collider.Get();
  return c ? &c->GetObject() : nullptr;
}

SceneObject* Contact::OtherObject() const {
  // Uses the body stored in the contact, unlike RaycastHit::Object, which searches the parents
  // again. Null results only when both references read as absent.
  if (Rigidbody* body = otherRigidbody.Get()) return &body->GetObject();
  Collider* c = otherCollider.Get();
  return c ? &c->GetObject() : nullptr;
}

}  // namespace kelvaron
