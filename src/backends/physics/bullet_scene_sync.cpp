// Keeping Bullet's objects in step with the engine's physics components and their transforms.
#include <algorithm>
#include <cmath>

#include "backends/physics/bullet_math.hpp"
#include "backends/physics/bullet_world_state.hpp"
#include "core/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_layers.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {
namespace {

// Masses are clamped to a tiny positive value: zero or less would make the body static.
constexpr float kMinimumMass = 1e-7f;
constexpr float kNoVelocityLimit = 1e10f;

// Drag as a decay rate, in Bullet's damping: v(t + dt) = v(t) (1 - damping)^dt.
btScalar DampingOf(float drag) {
  return drag > 0 ? static_cast<btScalar>(1.0 - std::exp(-static_cast<double>(drag))) : 0;
}

btVector3 LinearFactor(int constraints) {
  return {constraints & kFreezePositionX ? 0.0f : 1.0f,
          constraints & kFreezePositionY ? 0.0f : 1.0f,
          constraints & kFreezePositionZ ? 0.0f : 1.0f};
}

btVector3 AngularFactor(int constraints) {
  return {constraints & kFreezeRotationX ? 0.0f : 1.0f,
          constraints & kFreezeRotationY ? 0.0f : 1.0f,
          constraints & kFreezeRotationZ ? 0.0f : 1.0f};
}

// The pose of `t` in the frame of its ancestor `body` (position and rotation, the body's scale
// applied), from the local transforms in between, so that it is exact whatever the world pose.
void RelativePose(const Transform& t, const Transform& body, Vec3& position, Quat& rotation) {
  position = Vec3(0.0f);
  rotation = Quat(1, 0, 0, 0);
  for (const Transform* x = &t; x && x != &body; x = x->Parent()) {
    position = x->LocalPosition() + x->LocalRotation() * (x->LocalScale() * position);
    rotation = x->LocalRotation() * rotation;
  }
  position *= body.LossyScale();
}

int DepthOf(const Transform& t) {
  int depth = 0;
  for (const Transform* p = t.Parent(); p; p = p->Parent()) ++depth;
  return depth;
}

}  // namespace

BulletBody* BulletPhysicsWorld::State::FindBody(const Rigidbody* rigidbody) const {
  auto it = bodyOf.find(rigidbody);
  return it == bodyOf.end() ? nullptr : it->second;
}

void BulletPhysicsWorld::State::SyncScene() {
  for (auto& c : colliders) SyncCollider(*c);
  for (auto& b : bodies) SyncBody(*b);
}

// ---- Colliders ----

// The body a collider belongs to. Looking it up takes dynamic casts up the hierarchy, so it is
// looked up again only when the collider's chain of parents or the set of bodies changed.
BulletBody* BulletPhysicsWorld::State::AttachmentOf(BulletCollider& c) {
  const Transform* t = &c.collider->GetTransform();
  bool same = c.attachmentBodies == bodiesVersion;
  std::size_t depth = 0;
  for (const Transform* p = t; p; p = p->Parent(), ++depth)
    same = same && depth < c.attachmentChain.size() && c.attachmentChain[depth] == p;
  same = same && depth == c.attachmentChain.size();
  if (same) return c.attachment;
  c.attachmentChain.clear();
  for (const Transform* p = t; p; p = p->Parent()) c.attachmentChain.push_back(p);
  c.attachmentBodies = bodiesVersion;
  c.attachment = FindBody(c.collider->AttachedRigidbody());
  return c.attachment;
}

void BulletPhysicsWorld::State::SyncCollider(BulletCollider& c) {
  Collider& collider = *c.collider;
  const Transform& t = collider.GetTransform();
  BulletBody* body = AttachmentOf(c);
  auto change = c.shape.Update(collider, t.LossyScale());
  if (c.shape.IsMesh() && change != BulletColliderShape::Change::None) {
    if (change == BulletColliderShape::Change::Refitted)
      ++meshRefits;
    else if (c.shape.Shape())
      ++meshBuilds;
  }
  if (body != c.body) {
    Detach(c);
    c.body = body;
    if (body) {
      body->colliders.push_back(&c);
      body->shapeDirty = true;
    }
  }
  int layer = collider.GetObject().Layer();
  if (layer != c.layer && c.body) c.body->shapeDirty = true;
  c.layer = layer;
  if (!c.body) {
    SyncStaticCollider(c, change);
    return;
  }
  if (change == BulletColliderShape::Change::Replaced) {
    RebuildBody(*c.body);  // at once: the body's shape still points at the old one
    return;
  }
  if (change != BulletColliderShape::Change::None || c.offset != c.shape.Offset()) {
    c.body->shapeDirty = true;
    return;
  }
  // A collider whose object moved relative to the body's object reshapes the body.
  Vec3 relativePosition;
  Quat relativeRotation;
  RelativePose(t, c.body->rigidbody->GetTransform(), relativePosition, relativeRotation);
  if (relativePosition != c.relativePosition || relativeRotation != c.relativeRotation)
    c.body->shapeDirty = true;
}

void BulletPhysicsWorld::State::Detach(BulletCollider& c) {
  RemoveStaticObject(c);
  if (!c.body) return;
  std::erase(c.body->colliders, &c);
  c.body->shapeDirty = true;
  c.body = nullptr;
}

void BulletPhysicsWorld::State::SyncStaticCollider(BulletCollider& c,
                                                   BulletColliderShape::Change change) {
  btCollisionShape* shape = c.shape.Shape();
  if (!shape) {
    RemoveStaticObject(c);
    return;
  }
  const Transform& t = c.collider->GetTransform();
  Vec3 position = t.Position();
  Quat rotation = t.Rotation();
  bool moved = position != c.position || rotation != c.rotation || c.offset != c.shape.Offset();
  c.position = position;
  c.rotation = rotation;
  c.offset = c.shape.Offset();
  btTransform pose = ToBt(position + rotation * c.offset, rotation);
  if (c.object && change == BulletColliderShape::Change::Replaced) {
    // The same object with a new shape, so that what rests on it does not touch it anew.
    RefreshTouching(*c.object, true);
    c.object->setCollisionShape(shape);
    c.object->setWorldTransform(pose);
    world.updateSingleAabb(c.object.get());
    return;
  }
  if (!c.object) {
    c.owner = {nullptr, &c};
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(shape);
    c.object->setUserPointer(&c.owner);
    c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // Static objects count as awake unless told otherwise, which keeps Bullet testing them
    // against sleeping bodies every step.
    c.object->forceActivationState(ISLAND_SLEEPING);
    c.object->setWorldTransform(pose);
    world.addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    return;
  }
  if (moved) {
    c.object->setWorldTransform(pose);
    world.updateSingleAabb(c.object.get());
  }
  if (change == BulletColliderShape::Change::Refitted) {
    world.updateSingleAabb(c.object.get());
    RefreshTouching(*c.object, true);
  }
}

void BulletPhysicsWorld::State::RemoveStaticObject(BulletCollider& c) {
  if (!c.object) return;
  RefreshTouching(*c.object, false);
  world.removeCollisionObject(c.object.get());
  contacts.Forget(c.object.get());
  c.object.reset();
}

void BulletPhysicsWorld::State::RefreshTouching(btCollisionObject& object, bool dropContacts) {
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getBody0() == &object || m->getBody1() == &object) {
      const btCollisionObject* other = m->getBody0() == &object ? m->getBody1() : m->getBody0();
      if (!other->isStaticObject()) const_cast<btCollisionObject*>(other)->activate(true);
    }
  }
  if (dropContacts && object.getBroadphaseHandle())
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(object.getBroadphaseHandle(),
                                                              &dispatcher);
}

// ---- Bodies ----

void BulletPhysicsWorld::State::SyncBody(BulletBody& b) {
  Rigidbody& rb = *b.rigidbody;
  if (b.shapeDirty || !b.body || rb.IsKinematic != b.kinematic ||
      std::max(rb.Mass, kMinimumMass) != b.mass)
    RebuildBody(b);
  const Transform& t = rb.GetTransform();
  Vec3 position = t.Position();
  Quat rotation = t.Rotation();
  if (position == b.position && rotation == b.rotation) return;
  b.position = position;
  b.rotation = rotation;
  btTransform pose = ToBt(position, rotation);
  if (b.kinematic) {
    // Queries see it there at once; the next step moves it there over its sub-steps, from the
    // pose it stepped to last (Bullet's interpolation transform), which gives its velocity.
    b.motion.target = pose;
    b.body->setWorldTransform(pose);
    world.updateSingleAabb(b.body.get());
    return;
  }
  // Moved by hand: the body goes there at once.
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.body->activate(true);
  world.updateSingleAabb(b.body.get());
}

void BulletPhysicsWorld::State::RebuildBody(BulletBody& b) {
  Rigidbody& rb = *b.rigidbody;
  const Transform& t = rb.GetTransform();
  b.kinematic = rb.IsKinematic;
  b.mass = std::max(rb.Mass, kMinimumMass);
  b.position = t.Position();
  b.rotation = t.Rotation();

  // The parts: every attached collider with a shape; triangle meshes only on kinematic bodies.
  b.parts.clear();
  b.layerBits = 0;
  for (BulletCollider* c : b.colliders) {
    RelativePose(c->collider->GetTransform(), t, c->relativePosition, c->relativeRotation);
    c->offset = c->shape.Offset();
    if (!c->shape.Shape()) continue;
    if (c->shape.IsMesh() && !b.kinematic) {
      if (!c->warnedMovingMesh)
        Log::Warning("A mesh collider on '" + c->collider->GetObject().Name() +
                     "' moves with a non-kinematic rigid body; it collides only while the body "
                     "is kinematic");
      c->warnedMovingMesh = true;
      continue;
    }
    b.parts.push_back(c);
    b.layerBits |= LayerMask::Of(c->layer);
  }

  std::unique_ptr<btCollisionShape> ownShape;
  btCollisionShape* shape = nullptr;
  BulletCollider* only = b.parts.size() == 1 ? b.parts.front() : nullptr;
  b.direct = only && &only->collider->GetObject() == &rb.GetObject() && only->offset == Vec3(0.0f);
  if (b.direct) {
    shape = only->shape.Shape();
  } else if (b.parts.empty()) {
    ownShape = std::make_unique<btEmptyShape>();
    shape = ownShape.get();
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
    for (BulletCollider* c : b.parts) {
      Vec3 centre = c->relativePosition + c->relativeRotation * c->offset;
      compound->addChildShape(ToBt(centre, c->relativeRotation), c->shape.Shape());
    }
    shape = compound.get();
    ownShape = std::move(compound);
  }

  RemoveBodyFromWorld(b);
  btVector3 inertia(0, 0, 0);
  if (!b.kinematic) {
    if (b.parts.empty())
      inertia = btVector3(1, 1, 1) * (b.mass / 6.0f);  // a unit cube's
    else
      shape->calculateLocalInertia(b.mass, inertia);
  }
  btScalar mass = b.kinematic ? 0 : b.mass;
  btTransform pose = ToBt(b.position, b.rotation);
  b.motion.target = pose;
  if (!b.body) {
    b.owner = {&b, nullptr};
    btRigidBody::btRigidBodyConstructionInfo info(mass, &b.motion, shape, inertia);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.owner);
  } else {
    b.body->setCollisionShape(shape);
    b.body->setMassProps(mass, inertia);
  }
  b.ownShape = std::move(ownShape);  // the previous shape is no longer referenced
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.body->updateInertiaTensor();

  int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.body->setCollisionFlags(flags);
  if (b.kinematic) {
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.body->setCcdMotionThreshold(0);
  } else {
    b.body->forceActivationState(ACTIVE_TAG);
    b.body->setDeactivationTime(0);
    // Rest is judged by displacement (TrackRest): jitter on meshes has high velocities that
    // Bullet's velocity test would take for motion.
    b.body->setSleepingThresholds(kNoVelocityLimit, kNoVelocityLimit);
    b.rest = pose;
    // Continuous collision detection once a sub-step moves the body by more than its half
    // thickness, with the sphere that fits inside it.
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    btScalar thickness = b.parts.empty() ? 0 : half[half.minAxis()];
    b.body->setCcdMotionThreshold(thickness);
    b.body->setCcdSweptSphereRadius(thickness);
  }
  world.addRigidBody(b.body.get());
  b.inWorld = true;
  b.applied.reset();
  b.shapeDirty = false;
}

void BulletPhysicsWorld::State::ApplySettings(BulletBody& b) {
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  if (b.kinematic) return;
  BulletBody::Settings now{rb.Drag, rb.AngularDrag, rb.Constraints, rb.UseGravity, gravity};
  if (b.applied && *b.applied == now) return;
  body.setDamping(DampingOf(rb.Drag), DampingOf(rb.AngularDrag));
  body.setLinearFactor(LinearFactor(rb.Constraints));
  body.setAngularFactor(AngularFactor(rb.Constraints));
  int flags = body.getFlags();
  if (rb.UseGravity) {
    body.setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(ToBt(gravity));
  } else {
    body.setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  if (b.applied && b.applied->useGravity != now.useGravity) body.activate(true);
  b.applied = now;
}

void BulletPhysicsWorld::State::RemoveBodyFromWorld(BulletBody& b) {
  if (!b.body || !b.inWorld) return;
  RefreshTouching(*b.body, false);
  world.removeRigidBody(b.body.get());
  b.inWorld = false;
}

// ---- After a step ----

void BulletPhysicsWorld::State::WriteBack() {
  // Parents first, so that a parent's move does not undo the pose of a body below it.
  std::vector<BulletBody*> moving;
  for (auto& b : bodies) {
    if (!b->inWorld || b->kinematic) continue;
    if (b->body->getActivationState() == ISLAND_SLEEPING) continue;
    moving.push_back(b.get());
  }
  std::stable_sort(moving.begin(), moving.end(), [](BulletBody* a, BulletBody* b) {
    return DepthOf(a->rigidbody->GetTransform()) < DepthOf(b->rigidbody->GetTransform());
  });
  for (BulletBody* b : moving) {
    Transform& t = b->rigidbody->GetTransform();
    const btTransform& pose = b->body->getWorldTransform();
    t.SetPosition(FromBt(pose.getOrigin()));
    t.SetRotation(FromBt(pose.getRotation()));
    // As read back, so that the next sync tells a hand-made move from this one.
    b->position = t.Position();
    b->rotation = t.Rotation();
  }
  for (auto& b : bodies) {
    if (!b->body) continue;
    bool sleeping = b->body->getActivationState() == ISLAND_SLEEPING;
    b->rigidbody->ReportState(FromBt(b->body->getLinearVelocity()),
                              FromBt(b->body->getAngularVelocity()), sleeping);
  }
}

}  // namespace kelvaron
