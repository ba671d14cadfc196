// Ray casts against the Bullet world, with layer masks and one hit per collider.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "backends/physics/bullet_math.hpp"
#include "backends/physics/bullet_world_state.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_layers.hpp"
#include "engine/physics/sphere_collider.hpp"

namespace kelvaron {
namespace {

// A ray's hit on one collision object, as Bullet reports it.
struct ObjectHit {
  const btCollisionObject* object = nullptr;
  btScalar fraction = 1;
  btVector3 normal{0, 0, 0};  // world space
  int triangleIndex = -1;
};

int LayersOf(const btCollisionObject* object) {
  const BulletOwner& owner = OwnerOf(object);
  return owner.staticCollider ? LayerMask::Of(owner.staticCollider->layer) : owner.body->layerBits;
}

// Whether the hit Bullet reports on an object is the hit of a collider in the mask: always for a
// static collider or a body of one collider, for a compound body only if all its parts are in it.
bool HitIsInMask(const btCollisionObject* object, int mask) {
  const BulletOwner& owner = OwnerOf(object);
  if (owner.staticCollider || owner.body->direct) return true;
  for (const BulletCollider* part : owner.body->parts)
    if (!LayerMask::Contains(mask, part->layer)) return false;
  return true;
}

// Collects the nearest hit of every collision object with a collider in the mask. With `all`
// unset the ray shortens to the nearest hit known to count, and farther hits are dropped.
struct LayeredRayCallback : btCollisionWorld::RayResultCallback {
  LayeredRayCallback(int mask, bool all) : _mask(mask), _all(all) {
    // More exact than the default sub-simplex cast: its normals are off by up to a tenth.
    m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object->getUserPointer() && (LayersOf(object) & _mask) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    ObjectHit hit;
    hit.object = r.m_collisionObject;
    hit.fraction = r.m_hitFraction;
    hit.normal = normalInWorld ? r.m_hitNormalLocal
                               : hit.object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (r.m_localShapeInfo) hit.triangleIndex = r.m_localShapeInfo->m_triangleIndex;
    auto it = std::find_if(hits.begin(), hits.end(),
                           [&](const ObjectHit& h) { return h.object == hit.object; });
    if (it == hits.end())
      hits.push_back(hit);
    else if (hit.fraction < it->fraction)
      *it = hit;
    m_collisionObject = hit.object;
    if (!_all && HitIsInMask(hit.object, _mask)) {
      m_closestHitFraction = hit.fraction;
      std::erase_if(hits, [&](const ObjectHit& h) { return h.fraction > hit.fraction; });
    }
    return m_closestHitFraction;
  }

  std::vector<ObjectHit> hits;

 private:
  int _mask;
  bool _all;
};

// The nearest hit of a ray on one shape at one pose.
struct ShapeRayCallback : btCollisionWorld::RayResultCallback {
  ShapeRayCallback() { m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorld ? r.m_hitNormalLocal : pose.getBasis() * r.m_hitNormalLocal;
    triangleIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return m_closestHitFraction;
  }
  btTransform pose;
  btVector3 normal{0, 0, 0};
  int triangleIndex = -1;
};

// Which of a compound body's colliders the ray meets first, among those in the mask: each part
// is cast against on its own. Null when none is hit.
BulletCollider* NearestPart(const BulletBody& b, const btVector3& from, const btVector3& to,
                            int mask, ObjectHit& hit) {
  BulletCollider* nearest = nullptr;
  btScalar best = 1;
  btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), to);
  const auto* compound = static_cast<const btCompoundShape*>(b.body->getCollisionShape());
  for (int i = 0; i < compound->getNumChildShapes(); ++i) {
    BulletCollider* part = b.parts[static_cast<std::size_t>(i)];
    if (!LayerMask::Contains(mask, part->layer)) continue;
    ShapeRayCallback callback;
    callback.m_closestHitFraction = best;
    callback.pose = b.body->getWorldTransform() * compound->getChildTransform(i);
    btCollisionWorld::rayTestSingle(rayFrom, rayTo, b.body.get(), compound->getChildShape(i),
                                    callback.pose, callback);
    if (!callback.hasHit() || callback.m_closestHitFraction >= best) continue;
    nearest = part;
    best = callback.m_closestHitFraction;
    hit.fraction = best;
    hit.normal = callback.normal;
    hit.triangleIndex = callback.triangleIndex;
  }
  return nearest;
}

// Bullet's convex cast leaves a millimetre on spheres; the exact intersection, where there is one.
void RefineSphereHit(const SphereCollider& sphere, const Ray& ray, RaycastHit& hit) {
  Vec3 toCentre = sphere.WorldCenter() - ray.origin;
  float r = sphere.WorldRadius();
  float along = glm::dot(toCentre, ray.direction);
  float d2 = glm::dot(toCentre, toCentre) - along * along;
  if (d2 > r * r) return;
  float t = along - std::sqrt(r * r - d2);
  if (t < 0) return;
  hit.distance = t;
  hit.point = ray.origin + ray.direction * t;
  hit.normal = glm::normalize(hit.point - sphere.WorldCenter());
}

std::vector<RaycastHit> CastRay(BulletPhysicsWorld::State& s, const Ray& ray, float maxDistance,
                                int mask, bool all) {
  float length = std::min(maxDistance, BulletPhysicsWorld::kMaxRayDistance);
  Vec3 direction = ray.direction;
  float directionLength = glm::length(direction);
  if (!(length > 0) || !(directionLength > 0) || !std::isfinite(directionLength) ||
      !std::isfinite(ray.origin.x + ray.origin.y + ray.origin.z))
    return {};
  direction /= directionLength;
  s.SyncScene();
  btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + direction * length);
  LayeredRayCallback callback(mask, all);
  s.world.rayTest(from, to, callback);

  std::vector<RaycastHit> hits;
  for (ObjectHit h : callback.hits) {
    const BulletOwner& owner = OwnerOf(h.object);
    BulletCollider* collider = owner.staticCollider;
    if (!collider && owner.body->direct) collider = owner.body->parts.front();
    if (!collider) collider = NearestPart(*owner.body, from, to, mask, h);
    if (!collider) continue;
    RaycastHit hit;
    hit.distance = static_cast<float>(h.fraction) * length;
    hit.point = ray.origin + direction * hit.distance;
    hit.normal = h.normal.length2() > 0 ? FromBt(h.normal.normalized()) : -direction;
    hit.collider = collider->collider;
    hit.triangleIndex = collider->shape.IsMesh() ? h.triangleIndex : -1;
    if (collider->collider->ShapeKind() == ColliderShapeKind::Sphere)
      RefineSphereHit(static_cast<const SphereCollider&>(*collider->collider),
                      Ray(ray.origin, direction), hit);
    hits.push_back(hit);
  }
  std::sort(hits.begin(), hits.end(),
            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  if (!all && hits.size() > 1) hits.resize(1);
  return hits;
}

}  // namespace

std::optional<RaycastHit> BulletPhysicsWorld::Raycast(const Ray& ray, float maxDistance,
                                                      int layerMask) {
  std::vector<RaycastHit> hits = CastRay(*_state, ray, maxDistance, layerMask, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> BulletPhysicsWorld::RaycastAll(const Ray& ray, float maxDistance,
                                                       int layerMask) {
  return CastRay(*_state, ray, maxDistance, layerMask, true);
}

}  // namespace kelvaron
