#pragma once
// Inside the Bullet physics world: the records kept for each registered component and the Bullet
// objects made for them. Only the world's own sources include this.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "backends/physics/bullet_collider_shape.hpp"
#include "backends/physics/bullet_contact_tracker.hpp"
#include "backends/physics/bullet_dynamics_world.hpp"
#include "backends/physics/bullet_physics_world.hpp"
#include "core/math.hpp"
#include "engine/physics/contact.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;
struct BulletBody;
struct BulletCollider;

// What a Bullet collision object's user pointer leads to: a body, or one static collider.
struct BulletOwner {
  BulletBody* body = nullptr;
  BulletCollider* staticCollider = nullptr;
};

// A registered collider and its shape. Attached to a body it is a part of the body's shape;
// without one it has a static collision object of its own.
struct BulletCollider {
  Collider* collider = nullptr;
  BulletColliderShape shape;
  BulletBody* body = nullptr;
  int layer = 0;
  // Static: the collision object, the world pose of the collider's object last placed.
  std::unique_ptr<btCollisionObject> object;
  BulletOwner owner;
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
  Vec3 offset{0.0f};
  // Attached: its pose in the body's frame when the body's shape was made.
  Vec3 relativePosition{0.0f};
  Quat relativeRotation{1, 0, 0, 0};
  bool warnedMovingMesh = false;
  // The body found for it, with what the finding depended on (see AttachmentOf).
  BulletBody* attachment = nullptr;
  std::vector<const Transform*> attachmentChain;
  std::uint64_t attachmentBodies = 0;
};

// Hands a kinematic body the pose it moves to in the current sub-step.
class KinematicTarget : public btMotionState {
 public:
  void getWorldTransform(btTransform& transform) const override { transform = target; }
  void setWorldTransform(const btTransform&) override {}
  btTransform target = btTransform::getIdentity();
};

// A registered rigid body.
struct BulletBody {
  Rigidbody* rigidbody = nullptr;
  BulletOwner owner;
  KinematicTarget motion;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionShape> ownShape;  // compound or empty shape; null when direct
  std::vector<BulletCollider*> colliders;      // attached, in registration order
  std::vector<BulletCollider*> parts;          // the colliders in the shape, by child index
  bool direct = false;                         // the shape is parts[0]'s own
  int layerBits = 0;                           // the layers of the parts
  bool shapeDirty = true;
  bool inWorld = false;
  // Settings as applied.
  bool kinematic = false;
  float mass = 0.0f;
  struct Settings {
    float drag, angularDrag;
    int constraints;
    bool useGravity;
    Vec3 gravity;
    bool operator==(const Settings&) const = default;
  };
  std::optional<Settings> applied;  // none until applied to the current Bullet body
  // The object's world pose as last synced.
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
  // Over one engine step: the kinematic start pose and the continuous forces.
  btTransform kinematicFrom = btTransform::getIdentity();
  btTransform kinematicTo = btTransform::getIdentity();
  Vec3 force{0.0f};
  Vec3 torque{0.0f};
  Vec3 angularAcceleration{0.0f};
  Vec3 velocityBeforeSubStep{0.0f};
  // Where the body has stayed, within kRestDistance and kRestAngle, since it last moved.
  btTransform rest = btTransform::getIdentity();
};

// A contact that began, with both objects' views, waiting to be delivered after the step.
struct BegunContact {
  Contact first;
  Contact second;
};

struct BulletPhysicsWorld::State {
  State();
  ~State();

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  BulletDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  std::vector<std::unique_ptr<BulletBody>> bodies;
  std::unordered_map<const Rigidbody*, BulletBody*> bodyOf;
  std::uint64_t bodiesVersion = 1;  // grows whenever a body comes or goes
  std::vector<std::unique_ptr<BulletCollider>> colliders;
  std::unordered_map<const Collider*, BulletCollider*> colliderOf;
  BulletContactTracker contacts;
  std::vector<BegunContact> begun;
  Vec3 gravity{0.0f};
  std::int64_t meshBuilds = 0;
  std::int64_t meshRefits = 0;

  // ---- Scene sync (bullet_scene_sync.cpp) ----
  // Brings Bullet up to date with the components' attachments, shapes and poses, as queries
  // and steps need them.
  void SyncScene();
  void SyncCollider(BulletCollider& c);
  BulletBody* AttachmentOf(BulletCollider& c);
  void SyncStaticCollider(BulletCollider& c, BulletColliderShape::Change change);
  void SyncBody(BulletBody& b);
  void RebuildBody(BulletBody& b);
  // Drag, constraints and gravity, as steps need them.
  void ApplySettings(BulletBody& b);
  void Detach(BulletCollider& c);
  void RemoveStaticObject(BulletCollider& c);
  void RemoveBodyFromWorld(BulletBody& b);
  // Dynamic bodies move their objects; every body reports its state to its component.
  void WriteBack();
  // Wakes the bodies touching `object` and drops the cached contacts of its pairs, after it
  // changed under them or before it goes.
  void RefreshTouching(btCollisionObject& object, bool dropContacts);
  BulletBody* FindBody(const Rigidbody* rigidbody) const;

  // ---- Stepping and contacts (bullet_physics_world.cpp) ----
  void ApplyCommands(BulletBody& b);
  void SubStep(float dt, float fraction);
  void TrackRest(float dt);
  void CollectBegunContacts();
  BulletCollider* ColliderOf(const btCollisionObject* object, int part) const;
  Vec3 VelocityOf(const btCollisionObject* object) const;
  void DeliverContacts();
};

// The owner record behind a collision object.
inline const BulletOwner& OwnerOf(const btCollisionObject* object) {
  return *static_cast<const BulletOwner*>(object->getUserPointer());
}

}  // namespace kelvaron
