/*
 * Stores each pose relative to the parent and derives world values on demand by walking up the
 * parent chain. Nothing is cached, so a change to an ancestor shows in the next read, at a cost
 * that grows with depth. World setters convert their argument into the parent's space and write
 * the local fields. SetParent and Detach keep parent_ and the parent's children_ in step, and the
 * walks end only because SetParent refuses cycles.
 */
#include "engine/transform.hpp"

#include <algorithm>
#include <sstream>

#include "core/math_ops.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

// Normalized on entry, since the rotation getters and the matrices use the stored value as a unit
// quaternion.
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
}

Vec3 Transform::LocalEulerAngles() const {
  return math::EulerAngles(localRotation_);
}
void Transform::SetLocalEulerAngles(const Vec3& degrees) {
  localRotation_ = math::Euler(degrees);
}

Mat4 Transform::LocalMatrix() const {
  return math::Trs(localPosition_, localRotation_, localScale_);
}

Mat4 Transform::LocalToWorldMatrix() const {
  Mat4 m = LocalMatrix();
  // Each ancestor multiplies on the left, so a point is taken through the local matrix first and
  // the root's last.
  for (const Transform* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
  return m;
}

Mat4 Transform::WorldToLocalMatrix() const {
  return glm::inverse(LocalToWorldMatrix());
}

Vec3 Transform::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vec3& world) {
  // The parent's inverse is used, not this object's own: the local position is expressed in the
  // parent's space.
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat Transform::Rotation() const {
  return parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
}

void Transform::SetRotation(const Quat& world) {
  localRotation_ =
      parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * world) : glm::normalize(world);
}

Vec3 Transform::EulerAngles() const {
  return math::EulerAngles(Rotation());
}
void Transform::SetEulerAngles(const Vec3& degrees) {
  SetRotation(math::Euler(degrees));
}

void Transform::SetPositionAndRotation(const Vec3& position, const Quat& rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

Vec3 Transform::LossyScale() const {
  return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

Vec3 Transform::Forward() const {
  return Rotation() * Vec3(0, 0, 1);
}
Vec3 Transform::Up() const {
  return Rotation() * Vec3(0, 1, 0);
}
Vec3 Transform::Right() const {
  return Rotation() * Vec3(1, 0, 0);
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  return Vec3(LocalToWorldMatrix() * Vec4(local, 1.0f));
}
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  return Vec3(WorldToLocalMatrix() * Vec4(world, 1.0f));
}
Vec3 Transform::TransformDirection(const Vec3& local) const {
  // Unlike TransformVector, scale plays no part, so a unit direction keeps its length.
  return Rotation() * local;
}
Vec3 Transform::InverseTransformDirection(const Vec3& world) const {
  return glm::inverse(Rotation()) * world;
}
Vec3 Transform::TransformVector(const Vec3& local) const {
  // With w = 0 the translation column drops out; scale and rotation still apply.
  return Vec3(LocalToWorldMatrix() * Vec4(local, 0.0f));
}
Vec3 Transform::InverseTransformVector(const Vec3& world) const {
  return Vec3(WorldToLocalMatrix() * Vec4(world, 0.0f));
}

void Transform::Translate(const Vec3& delta, bool worldSpace) {
  SetPosition(Position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vec3& eulerDegrees, bool worldSpace) {
  Quat q = math::Euler(eulerDegrees);
  // World turns multiply on the left of the world rotation, local ones on the right of the local
  // rotation; swapping the order would turn about the wrong axes.
  if (worldSpace)
    SetRotation(q * Rotation());
  else
    SetLocalRotation(localRotation_ * q);
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  Quat q = math::AngleAxis(degrees, axis);
  // The offset from the pivot is turned, then added back: at (3,0,0), half a turn about the Y axis
  // through (1,0,0) turns offset (2,0,0) into (-2,0,0), giving (-1,0,0).
  SetPosition(point + q * (Position() - point));
  SetRotation(q * Rotation());
}

void Transform::LookAt(const Vec3& worldTarget, const Vec3& worldUp) {
  Vec3 forward = worldTarget - Position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
  // is.
  if (glm::dot(forward, forward) < 1e-12f) return;
  SetRotation(math::LookRotation(forward, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // Parenting to itself or to a descendant would close a loop and make every upward walk endless.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
  // World pose and active state are read before the links change, because afterwards they would
  // reflect the new parent.
  Vec3 position = Position();
  Quat rotation = Rotation();
  Vec3 scale = LossyScale();
  bool wasActive = owner_->ActiveInHierarchy();
  Detach();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(position);
    SetRotation(rotation);
    Vec3 parentScale = parent_ ? parent_->LossyScale() : Vec3(1.0f);
    // Divides by the magnitude and restores the sign: world scale 6 under parent scale -2 gives 6
    // / 2 * -1 = -3. A parent scale of zero gives a local scale of zero rather than a division by
    // zero.
    localScale_ = scale / glm::max(glm::abs(parentScale), Vec3(1e-12f)) * glm::sign(parentScale);
  }
  owner_->OnParentChanged(wasActive);
}

// Only unlinks; it neither adjusts the local pose nor calls OnParentChanged, which is left to the
// caller.
void Transform::Detach() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

Transform* Transform::Find(const std::string& path) const {
  std::stringstream ss(path);
  std::string part;
  const Transform* current = this;
  // Each part must match a direct child, and the first of equal names wins with no backtracking.
  // An empty path returns this transform, and a leading slash looks for a child with an empty
  // name.
  while (std::getline(ss, part, '/')) {
    const Transform* next = nullptr;
    for (Transform* c : current->children_)
      if (c->owner_->Name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// A transform counts as a child of itself, which SetParent's cycle check allows for.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

int Transform::SiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

}  // namespace kelvaron
