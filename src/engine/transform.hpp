#pragma once
// The position, rotation and scale of a scene object relative to its parent, and the hierarchy.
// Euler angles are in degrees in the engine's order (see core/math_ops.hpp); reported local and
// world angles lie in 0..360.
#include <string>
#include <vector>

#include "core/math.hpp"

namespace kelvaron {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : _owner(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& Object() const { return *_owner; }

  const Vec3& LocalPosition() const { return _localPosition; }
  const Quat& LocalRotation() const { return _localRotation; }
  const Vec3& LocalScale() const { return _localScale; }
  void SetLocalPosition(const Vec3& p) { _localPosition = p; }
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s) { _localScale = s; }
  Vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const Vec3& degrees);

  Vec3 Position() const;
  void SetPosition(const Vec3& world);
  Quat Rotation() const;
  void SetRotation(const Quat& world);
  Vec3 EulerAngles() const;
  void SetEulerAngles(const Vec3& degrees);
  void SetPositionAndRotation(const Vec3& position, const Quat& rotation);
  // Scale in world space, ignoring shear from rotated parents.
  Vec3 LossyScale() const;

  Vec3 Forward() const;  // +Z of the object in world space
  Vec3 Up() const;       // +Y
  Vec3 Right() const;    // +X

  Mat4 LocalMatrix() const;
  Mat4 LocalToWorldMatrix() const;
  Mat4 WorldToLocalMatrix() const;

  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const;  // rotation only
  Vec3 InverseTransformDirection(const Vec3& world) const;
  Vec3 TransformVector(const Vec3& local) const;  // rotation and scale
  Vec3 InverseTransformVector(const Vec3& world) const;

  void Translate(const Vec3& delta, bool worldSpace = false);
  void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void LookAt(const Vec3& worldTarget, const Vec3& worldUp = Vec3(0, 1, 0));

  Transform* Parent() const { return _parent; }
  // Reparents; with worldPositionStays the world pose is kept, otherwise the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int ChildCount() const { return static_cast<int>(_children.size()); }
  Transform* Child(int index) const { return _children.at(static_cast<std::size_t>(index)); }
  const std::vector<Transform*>& Children() const { return _children; }
  Transform* Find(const std::string& path) const;  // "child/grandchild"
  Transform* Root();
  bool IsChildOf(const Transform* ancestor) const;
  int SiblingIndex() const;

 private:
  friend class SceneObject;
  friend class Engine;
  void Detach();

  SceneObject* _owner;
  Vec3 _localPosition{0.0f};
  Quat _localRotation{1, 0, 0, 0};
  Vec3 _localScale{1.0f};
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
};

}  // namespace kelvaron
