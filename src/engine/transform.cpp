/*
 * Stores position, rotation and scale relative to the parent and works out world values on demand
 * by walking up the parent chain, so there is no cached matrix to invalidate. World setters
 * convert into the parent's space and store the local result. SetParent keeps the child lists and
 * parent pointers in agreement, then tells the owner object so that its scene and activation
 * follow.
 */
#include "engine/transform.hpp"

#include <algorithm>
#include <sstream>

#include "core/math_ops.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void Transform::SetLocalRotation(const Quat& q) {
  _localRotation = glm::normalize(q);
}

Vec3 Transform::LocalEulerAngles() const {
  return math::EulerAngles(_localRotation);
}
void Transform::SetLocalEulerAngles(const Vec3& degrees) {
  _localRotation = math::Euler(degrees);
}

Mat4 Transform::LocalMatrix() const {
  return math::Trs(_localPosition, _localRotation, _localScale);
}

Mat4 Transform::LocalToWorldMatrix() const {
  Mat4 m = LocalMatrix();
  // Each ancestor multiplies from the left, so the nearest one applies first: parent P and
  // grandparent G give G * P * local.
  for (const Transform* p = _parent; p; p = p->_parent) m = p->LocalMatrix() * m;
  return m;
}

// An inverse exists only if no scale along the chain is zero on an axis.
Mat4 Transform::WorldToLocalMatrix() const {
  return glm::inverse(LocalToWorldMatrix());
}

Vec3 Transform::Position() const {
  return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(const Vec3& world) {
  _localPosition = _parent ? _parent->InverseTransformPoint(world) : world;
}

Quat Transform::Rotation() const {
  return _parent ? glm::normalize(_parent->Rotation() * _localRotation) : _localRotation;
}

void Transform::SetRotation(const Quat& world) {
  _localRotation =
      _parent ? glm::normalize(glm::inverse(_parent->Rotation()) * world) : glm::normalize(world);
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

// Multiplies the scales axis by axis and leaves rotations out, so it is only approximate for a
// rotated child under a non-uniformly scaled parent.
Vec3 Transform::LossyScale() const {
  return _parent ? _parent->LossyScale() * _localScale : _localScale;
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
  return Rotation() * local;
}
Vec3 Transform::InverseTransformDirection(const Vec3& world) const {
  return glm::inverse(Rotation()) * world;
}
// The zero w drops translation but keeps scale, whereas TransformDirection applies rotation alone.
Vec3 Transform::TransformVector(const Vec3& local) const {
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
  // Multiplying on the left turns about the world axes, on the right about the object's own axes.
  if (worldSpace)
    SetRotation(q * Rotation());
  else
    SetLocalRotation(_localRotation * q);
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  Quat q = math::AngleAxis(degrees, axis);
  // Turns the offset from `point`, then adds it back: from (3, 0, 0), half a turn about Y around
  // (1, 0, 0) leads to (-1, 0, 0).
  SetPosition(point + q * (Position() - point));
  SetRotation(q * Rotation());
}

void Transform::LookAt(const Vec3& worldTarget, const Vec3& worldUp) {
  Vec3 forward = worldTarget - Position();
  // A target closer than about 1e-6 gives no usable direction, so the rotation is kept.
  if (glm::dot(forward, forward) < 1e-12f) return;
  SetRotation(math::LookRotation(forward, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // Hanging a transform under itself or a descendant would close a loop, and the walks up the
  // parent chain would never end.
  if (parent == _parent || parent == this || (parent && parent->IsChildOf(this))) return;
  // The world pose and activation must be read before Detach, since they depend on the old parent.
  Vec3 position = Position();
  Quat rotation = Rotation();
  Vec3 scale = LossyScale();
  bool wasActive = _owner->ActiveInHierarchy();
  Detach();
  _parent = parent;
  if (_parent) _parent->_children.push_back(this);
  if (worldPositionStays) {
    SetPosition(position);
    SetRotation(rotation);
    Vec3 parentScale = _parent ? _parent->LossyScale() : Vec3(1.0f);
    // Divides by the parent's scale without dividing by zero, then restores its sign: world scale
    // 6 under a parent of -2 gives 6 / 2 * -1 = -3. A zero parent axis gives a local scale of 0.
    _localScale = scale / glm::max(glm::abs(parentScale), Vec3(1e-12f)) * glm::sign(parentScale);
  }
  _owner->OnParentChanged(wasActive);
}

void Transform::Detach() {
  if (!_parent) return;
  auto& siblings = _parent->_children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  _parent = nullptr;
}

// Descends one child name per '/'-separated part, taking the first child when names repeat. An
// empty path returns this transform; a part without a match returns null.
Transform* Transform::Find(const std::string& path) const {
  std::stringstream ss(path);
  std::string part;
  const Transform* current = this;
  while (std::getline(ss, part, '/')) {
    const Transform* next = nullptr;
    for (Transform* c : current->_children)
      if (c->_owner->Name() == part) {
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
  while (t->_parent) t = t->_parent;
  return t;
}

// Counts a transform as a child of itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == ancestor) return true;
  return false;
}

// A root reports 0, the same as a first child.
int Transform::SiblingIndex() const {
  if (!_parent) return 0;
  auto& s = _parent->_children;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

}  // namespace kelvaron
