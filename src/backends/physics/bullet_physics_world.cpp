/*
 * Runs the engine's rigid bodies and colliders through Bullet. Components register as records;
 * Step then syncs the scene, applies settings and queued commands, runs the sub-steps, writes the
 * results back and delivers contacts. Each sub-step advances Bullet once, updates the rest timers
 * and gathers newly begun contacts into a queue. Contact hooks run only after the last sub-step,
 * when no loop over the bodies is under way, because they may change the scene.
 */
#include "backends/physics/bullet_physics_world.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "backends/physics/bullet_math.hpp"
#include "backends/physics/bullet_world_state.hpp"
#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"

namespace kelvaron {

BulletPhysicsWorld::State::State() {
  gravity = Physics::kDefaultGravity;
  world.setGravity(ToBt(gravity));
  // Only moving objects need new bounds each step; the sync updates the ones it moves.
  world.setForceUpdateAllAabbs(false);
}

BulletPhysicsWorld::State::~State() {
  // Bullet's world refers to the objects until they are removed.
  for (auto& b : bodies)
    if (b->inWorld) world.removeRigidBody(b->body.get());
  for (auto& c : colliders)
    if (c->object) world.removeCollisionObject(c->object.get());
}

// ---- Joining the engine ----

BulletPhysicsWorld::BulletPhysicsWorld(Engine& engine)
    : _engine(engine), _state(std::make_unique<State>()) {
  _engine.Provide<PhysicsWorld>(this);
  _engine.Provide<PhysicsScene>(this);
  _engine.AddSystem(this);
  // Adopts components that were enabled before this world existed.
  for (Component* c : _engine.Components()) {
    if (!c || !c->IsActiveAndEnabled()) continue;
    if (auto* body = dynamic_cast<Rigidbody*>(c)) AddRigidbody(*body);
    if (auto* collider = dynamic_cast<Collider*>(c)) AddCollider(*collider);
  }
}

BulletPhysicsWorld::~BulletPhysicsWorld() {
  // Withdraws a service only while it still points here, so a world provided later stays in place.
  if (_engine.Service<PhysicsWorld>() == this) _engine.Provide<PhysicsWorld>(nullptr);
  if (_engine.Service<PhysicsScene>() == this) _engine.Provide<PhysicsScene>(nullptr);
  _engine.RemoveSystem(this);
}

// ---- Registration ----

void BulletPhysicsWorld::AddRigidbody(Rigidbody& rigidbody) {
  if (_state->bodyOf.count(&rigidbody)) return;
  auto record = std::make_unique<BulletBody>();
  record->rigidbody = &rigidbody;
  // The map holds a plain pointer to the record. It stays valid when the vector grows, because
  // only the unique_ptr moves.
  _state->bodyOf[&rigidbody] = record.get();
  ++_state->bodiesVersion;
  _state->bodies.push_back(std::move(record));
}

// The record is erased last, as the earlier steps still read it. Forgetting the contacts matters
// because a later body could get the same address and would seem to be touching already.
void BulletPhysicsWorld::RemoveRigidbody(Rigidbody& rigidbody) {
  State& s = *_state;
  BulletBody* b = s.FindBody(&rigidbody);
  if (!b) return;
  s.RemoveBodyFromWorld(*b);
  if (b->body) s.contacts.Forget(b->body.get());
  // Its colliders become static, or join another body, at the next sync.
  for (BulletCollider* c : b->colliders) c->body = nullptr;
  s.bodyOf.erase(&rigidbody);
  ++s.bodiesVersion;
  std::erase_if(s.bodies, [b](const auto& p) { return p.get() == b; });
}

void BulletPhysicsWorld::AddCollider(Collider& collider) {
  if (_state->colliderOf.count(&collider)) return;
  auto record = std::make_unique<BulletCollider>();
  record->collider = &collider;
  _state->colliderOf[&collider] = record.get();
  _state->colliders.push_back(std::move(record));
}

void BulletPhysicsWorld::RemoveCollider(Collider& collider) {
  State& s = *_state;
  auto it = s.colliderOf.find(&collider);
  if (it == s.colliderOf.end()) return;
  BulletCollider* c = it->second;
  // Read before Detach, so the rebuild below still knows which body the collider belonged to.
  BulletBody* body = c->body;
  s.Detach(*c);
  // The body must not keep the shape that goes with the record.
  if (body) s.RebuildBody(*body);
  s.colliderOf.erase(it);
  std::erase_if(s.colliders, [c](const auto& p) { return p.get() == c; });
}

// ---- Gravity and statistics ----

Vec3 BulletPhysicsWorld::Gravity() const {
  return _state->gravity;
}

void BulletPhysicsWorld::SetGravity(const Vec3& gravity) {
  _state->gravity = gravity;
  _state->world.setGravity(ToBt(gravity));
  // Sleeping bodies would keep the old gravity; they wake to the new one.
  for (auto& b : _state->bodies)
    if (b->body && !b->kinematic) b->body->activate(true);
}

PhysicsStatistics BulletPhysicsWorld::Statistics() const {
  PhysicsStatistics stats;
  for (auto& b : _state->bodies) {
    ++stats.rigidbodies;
    if (b->body && b->body->getActivationState() == ISLAND_SLEEPING) ++stats.sleepingRigidbodies;
  }
  for (auto& c : _state->colliders)
    if (c->object) ++stats.staticColliders;
  stats.meshBuilds = _state->meshBuilds;
  stats.meshRefits = _state->meshRefits;
  return stats;
}

// ---- Stepping ----

void BulletPhysicsWorld::PhysicsStep(Engine&, float dt) {
  Step(dt);
}

void BulletPhysicsWorld::Step(float dt) {
  // Written this way round so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0)) return;
  State& s = *_state;
  s.SyncScene();
  for (auto& b : s.bodies) {
    s.ApplySettings(*b);
    s.ApplyCommands(*b);
    // Both ends of a kinematic move are saved now, because SubStep overwrites motion.target with
    // the poses in between.
    b->kinematicFrom = b->body->getInterpolationWorldTransform();
    b->kinematicTo = b->motion.target;
  }
  // Rounds up, at least to one, so no sub-step is noticeably longer than 1 / kSubStepRate. The
  // small subtraction absorbs float error: at a rate of 120, a dt of 1/60 that comes out as
  // 2.0000002 still gives 2 sub-steps, not 3.
  int count = std::max(1, static_cast<int>(std::ceil(dt * kSubStepRate - 1e-3f)));
  for (int i = 1; i <= count; ++i)
    s.SubStep(dt / static_cast<float>(count), static_cast<float>(i) / static_cast<float>(count));
  s.WriteBack();
  s.DeliverContacts();
}

// Velocities are set first and impulses and changes add to them: with mass 2, a set velocity of 3,
// an impulse of 4 and a velocity change of 1 give 3 + 4 / 2 + 1 = 6. Forces are only stored here,
// for SubStep to apply.
void BulletPhysicsWorld::State::ApplyCommands(BulletBody& b) {
  Rigidbody::Commands c = b.rigidbody->TakeCommands();
  // Cleared first, so forces of the previous engine step do not carry over, even for a body that
  // has become kinematic.
  b.force = b.torque = b.angularAcceleration = Vec3(0.0f);
  btRigidBody& body = *b.body;
  if (b.kinematic) return;  // a kinematic body goes where its transform is
  btVector3 linear = body.getLinearFactor(), angular = body.getAngularFactor();
  // Bullet applies the axis factors to impulses itself but not to velocities that are set, so
  // locked axes are masked by hand.
  if (c.setVelocity) body.setLinearVelocity(ToBt(c.velocity) * linear);
  if (c.setAngularVelocity) body.setAngularVelocity(ToBt(c.angularVelocity) * angular);
  body.applyCentralImpulse(ToBt(c.impulse));
  body.setLinearVelocity(body.getLinearVelocity() + ToBt(c.velocityChange) * linear);
  body.applyTorqueImpulse(ToBt(c.angularImpulse));
  body.setAngularVelocity(body.getAngularVelocity() + ToBt(c.angularVelocityChange) * angular);
  // Bullet divides force by mass, so an acceleration is multiplied by it first: 3 at mass 2
  // becomes a force of 6.
  b.force = c.force + c.acceleration * b.mass;
  b.torque = c.torque;
  b.angularAcceleration = c.angularAcceleration;
  if (c.wake || c.Any()) body.activate(true);
  // Comes after the wake above, so sleep wins when both are asked for in one step. The velocities
  // are cleared so that the body does not resume its old motion when it wakes.
  if (c.sleep) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setActivationState(ISLAND_SLEEPING);
  }
}

// One sub-step of `dt`; `fraction` is how far through the engine step it ends.
void BulletPhysicsWorld::State::SubStep(float dt, float fraction) {
  for (auto& b : bodies) {
    btRigidBody& body = *b->body;
    // Taken before the solver changes it: contacts report the speed of approach, not what is left
    // after the collision.
    b->velocityBeforeSubStep = FromBt(body.getLinearVelocity());
    if (b->kinematic) {
      // Spreads the move over the sub-steps: from x = 0 to 1 in two sub-steps, the target is 0.5
      // and then 1. Otherwise the first sub-step would make the whole move.
      b->motion.target.setOrigin(
          b->kinematicFrom.getOrigin().lerp(b->kinematicTo.getOrigin(), fraction));
      b->motion.target.setRotation(
          b->kinematicFrom.getRotation().slerp(b->kinematicTo.getRotation(), fraction));
      continue;
    }
    // Bullet clears forces after every step; the engine step's forces act in each sub-step.
    if (b->force != Vec3(0.0f)) body.applyCentralForce(ToBt(b->force));
    if (b->torque != Vec3(0.0f)) body.applyTorque(ToBt(b->torque));
    // Added straight to the velocity, which needs no inertia: 6 rad/s² over a sub-step of 0.01 s
    // adds 0.06 rad/s.
    if (b->angularAcceleration != Vec3(0.0f))
      body.setAngularVelocity(body.getAngularVelocity() +
                              ToBt(b->angularAcceleration * dt) * body.getAngularFactor());
  }
  // With a maximum of 0 sub-steps Bullet advances by exactly dt, without gathering leftover time
  // or interpolating.
  world.stepSimulation(dt, 0, dt);
  TrackRest(dt);
  // Done in each sub-step, since a touch can begin and end within one engine step.
  CollectBegunContacts();
}

// A body is at rest while it stays within kRestDistance and kRestAngle of where it settled, even
// if contacts make it jitter; Bullet's own test looks at velocities only. Its time before sleeping
// is a process-wide setting (gDeactivationTime); this world reaches kSleepDelay by running the
// rest timers of its bodies faster.
void BulletPhysicsWorld::State::TrackRest(float dt) {
  // Extra time that makes the timer reach gDeactivationTime after kSleepDelay: with 2 s and 0.5 s,
  // extra is 3 * dt, so the timer runs four times as fast.
  btScalar extra = gDeactivationTime > kSleepDelay ? dt * (gDeactivationTime / kSleepDelay - 1) : 0;
  for (auto& b : bodies) {
    btRigidBody& body = *b->body;
    if (b->kinematic || body.getActivationState() == ISLAND_SLEEPING) continue;
    const btTransform& pose = body.getWorldTransform();
    // Compared with the pose where the body settled, not with the last sub-step, so a slow drift
    // adds up and counts as movement in the end.
    bool moved = pose.getOrigin().distance(b->rest.getOrigin()) > kRestDistance ||
                 pose.getRotation().angleShortestPath(b->rest.getRotation()) > kRestAngle;
    if (moved) {
      b->rest = pose;
      body.activate();  // the rest timer starts again
    } else if (body.getDeactivationTime() > 0) {
      // Only a running timer is sped up; at zero, Bullet itself does not see the body as slow
      // enough yet.
      body.setDeactivationTime(body.getDeactivationTime() + extra);
    }
  }
}

// ---- Contacts ----

BulletCollider* BulletPhysicsWorld::State::ColliderOf(const btCollisionObject* object,
                                                      int part) const {
  const BulletOwner& owner = OwnerOf(object);
  if (owner.staticCollider) return owner.staticCollider;
  const BulletBody& b = *owner.body;
  if (b.parts.empty()) return nullptr;
  // The part index picks a child only in a compound shape. For a body that uses its collider's
  // shape directly it can mean something else, such as a triangle, so the first part is taken.
  if (b.direct || part < 0 || part >= static_cast<int>(b.parts.size())) return b.parts.front();
  return b.parts[static_cast<std::size_t>(part)];
}

Vec3 BulletPhysicsWorld::State::VelocityOf(const btCollisionObject* object) const {
  const BulletOwner& owner = OwnerOf(object);
  // Static colliders have no body and count as standing still.
  return owner.body ? owner.body->velocityBeforeSubStep : Vec3(0.0f);
}

// Makes two mirrored events per manifold, one from each collider's side. The first contact point
// decides which colliders the whole manifold belongs to.
void BulletPhysicsWorld::State::CollectBegunContacts() {
  for (const btPersistentManifold* m : contacts.Update(dispatcher)) {
    const btManifoldPoint& first = m->getContactPoint(0);
    BulletCollider* a = ColliderOf(m->getBody0(), first.m_index0);
    BulletCollider* b = ColliderOf(m->getBody1(), first.m_index1);
    if (!a || !b) continue;
    BegunContact event;
    event.first.thisCollider = a->collider;
    event.first.otherCollider = b->collider;
    event.first.otherRigidbody = b->body ? b->body->rigidbody : nullptr;
    event.second.thisCollider = b->collider;
    event.second.otherCollider = a->collider;
    event.second.otherRigidbody = a->body ? a->body->rigidbody : nullptr;
    // The other side's velocity minus one's own: if body 0 moves at 3 along x towards a resting
    // body 1, the first event gets -3 and the second 3.
    Vec3 relative = VelocityOf(m->getBody1()) - VelocityOf(m->getBody0());
    event.first.relativeVelocity = relative;
    event.second.relativeVelocity = -relative;
    for (int i = 0; i < m->getNumContacts(); ++i) {
      const btManifoldPoint& p = m->getContactPoint(i);
      ContactPoint point;
      // The midpoint between the two surfaces, which may be slightly apart or overlap.
      point.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
      point.normal = FromBt(p.m_normalWorldOnB);  // from B towards A
      point.separation = p.getDistance();
      event.first.points.push_back(point);
      // Reversed for the second event, so that in both the normal points towards thisCollider.
      point.normal = -point.normal;
      event.second.points.push_back(point);
    }
    begun.push_back(std::move(event));
  }
}

namespace {

// References are resolved again at each stage because an earlier hook may have destroyed the
// collider or a receiver; what is gone is skipped.
void SendContact(const Contact& contact) {
  Collider* self = contact.thisCollider.Get();
  if (!self) return;
  // The collider's object hears of it, and its rigid body's object when that is another one.
  std::vector<Ref<SceneObject>> receivers{&self->GetObject()};
  if (Rigidbody* body = self->AttachedRigidbody(); body && &body->GetObject() != &self->GetObject())
    receivers.emplace_back(&body->GetObject());
  for (const Ref<SceneObject>& receiver : receivers) {
    SceneObject* object = receiver.Get();
    if (!object) continue;
    auto components = object->Components();  // a copy: hooks may add or remove components
    for (const auto& c : components) {
      // Tested just before each call, since a hook of the same event may have destroyed or
      // disabled this component.
      if (c->IsDestroyed() || !c->Started() || !c->IsActiveAndEnabled()) continue;
      // A hook that throws is logged and the remaining components still get the contact.
      try {
        c->OnContactBegin(contact);
      } catch (const std::exception& e) {
        Log::Error("OnContactBegin of " + c->ClassName() + " on '" + object->Name() +
                   "' failed: " + e.what());
      }
    }
  }
}

}  // namespace

void BulletPhysicsWorld::State::DeliverContacts() {
  std::vector<BegunContact> events;
  // Empties the queue before any hook runs, so contacts queued meanwhile wait for the next
  // delivery and do not disturb this loop.
  events.swap(begun);
  for (const BegunContact& e : events) {
    SendContact(e.first);
    SendContact(e.second);
  }
}

}  // namespace kelvaron
