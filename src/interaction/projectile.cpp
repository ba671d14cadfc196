/*
 * Watches a rigid body until it settles, freezes it, then tries to parent the object under an
 * anchor. Update keeps a running time of slow motion, and AtRest judges by that time or by the
 * body's sleep. Making the body kinematic also closes the guard at the top of Update, so Anchor is
 * not tried again unless other code makes the body dynamic.
 */
#include "interaction/projectile.hpp"

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/scene_object.hpp"
#include "platform/ar/ar_anchor_object.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

void Projectile::Start() {
  _rigidbody = GetComponent<Rigidbody>();
}

bool Projectile::AtRest() const {
  return _rigidbody && (_rigidbody->IsSleeping() || _slowSeconds >= _kRestSeconds);
}

void Projectile::Update() {
  if (!_rigidbody || _rigidbody->IsKinematic) return;
  const bool slow = glm::length(_rigidbody->Velocity()) < _kRestSpeed &&
                    glm::length(_rigidbody->AngularVelocity()) < _kRestAngularSpeed;
  // One frame at or above either limit restarts the count: at 60 frames per second, about 30 slow
  // frames in a row are needed.
  _slowSeconds = slow ? _slowSeconds + GetEngine().GetTime().DeltaTime() : 0.0f;
  if (!AtRest()) return;
  _rigidbody->IsKinematic = true;
  Anchor();
}

void Projectile::Anchor() {
  Engine& engine = GetEngine();
  auto* session = engine.Service<IArSession>();
  Camera* camera = Camera::Main(engine);
  if (!session || !camera) return;
  const Vec3 screen = camera->WorldToScreenPoint(GetTransform().Position());
  ArHit hit;
  if (!session->Raycast(Vec2(screen.x, screen.y),
                        TrackableHitFlags::PlaneWithinPolygon |
                            TrackableHitFlags::FeaturePointWithSurfaceNormal,
                        hit))
    return;
  if (hit.Plane()) {
    const Vec3 toCamera = camera->GetTransform().Position() - hit.pose.position;
    // The pose's local up axis, turned into the world, serves as the plane normal; a negative dot
    // product puts the camera behind the plane. Feature point hits skip this test.
    if (glm::dot(toCamera, hit.pose.rotation * Vec3(0, 1, 0)) < 0.0f) {
      Log::Info("Hit at back of the current DetectedPlane");
      return;
    }
  }
  const IArAnchor* anchor = session->CreateAnchor(*hit.trackable, hit.pose);
  // The parent is read before SetParent replaces it, so the anchor object slots in between the old
  // parent and this object.
  SceneObject* anchorObject = ArAnchorObject::Create(engine, anchor, GetTransform().Parent());
  if (!anchorObject) return;
  GetTransform().SetParent(&anchorObject->GetTransform(), true);
  _anchored = true;
}

KELVARON_REGISTER_CLASS(Projectile, [](auto&) {})

}  // namespace kelvaron
