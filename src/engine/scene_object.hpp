/*
 * Ties a transform and a list of shared components to a tag, a layer and an active flag, and
 * answers typed searches over them. A search looks at an object's own components, then goes down
 * through the transform's children or up through its parents. Matching is by dynamic_cast, so
 * asking for a base class finds derived components too. Results are plain pointers; ownership
 * stays with the component list.
 */
#pragma once
// A scene object: name, tag, layer, active flag, a transform and components.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/component.hpp"
#include "engine/object.hpp"
#include "engine/ref.hpp"
#include "engine/transform.hpp"

namespace kelvaron {

class Component;
class Engine;
class Scene;

class SceneObject : public Object {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;

  Engine& GetEngine() const { return *_engine; }
  Scene* GetScene() const;
  Transform& GetTransform() { return _transform; }
  const Transform& GetTransform() const { return _transform; }

  const std::string& Tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return _tag == tag; }
  int Layer() const { return _layer; }
  void SetLayer(int layer) { _layer = layer; }

  // Destroy was called: the object goes at the end of the frame.
  bool IsDestroyPending() const { return _destroyPending; }
  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const;
  // Enabling or disabling propagates OnEnable / OnDisable to components in the hierarchy.
  void SetActive(bool active);

  // Adds a component of type T; its OnCreate and OnEnable run at once when the object is active.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    // Taken before the move below, which leaves `c` empty.
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // Adds an already constructed component (the class registry creates them by name).
  Component* AddComponent(std::shared_ptr<Component> component);

  // The first match in list order wins. Components already destroyed are passed over, as they can
  // still be in the list.
  template <typename T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    return out;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;

  // Unlike the typed lookups, this list is not filtered: check IsDestroyed() when walking it.
  const std::vector<std::shared_ptr<Component>>& Components() const { return _components; }

 private:
  friend class Engine;
  friend class Component;
  void Attach(std::shared_ptr<Component> component);
  friend class Transform;
  void RefreshActivation(bool wasActive);
  void OnParentChanged(bool wasActive);
  void SetSceneRecursive(Scene* scene);

  Engine* _engine;
  Transform _transform{*this};
  Scene* _scene = nullptr;  // children follow their root's scene
  std::string _tag = "Untagged";
  int _layer = 0;
  // This object's own flag only; ActiveInHierarchy() also needs it set on each ancestor.
  bool _activeSelf = true;
  bool _destroyPending = false;
  std::vector<std::shared_ptr<Component>> _components;
};

// Depth first: with children A and B, a match anywhere under A is returned before one on B itself.
// The activation test is repeated at each level, so an inactive child hides its whole branch
// unless `includeInactive` is set.
template <typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !ActiveInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : _transform.Children())
    if (T* t = child->Object().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

// Same order and same activation rule as GetComponentInChildren, with an object's own matches
// ahead of those below it.
template <typename T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !ActiveInHierarchy()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : _transform.Children())
    for (T* t : child->Object().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

// Starts at this object itself and ignores activation, so a component on an inactive ancestor is
// found as well.
template <typename T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = &_transform; t; t = t->Parent())
    if (T* found = t->Object().GetComponent<T>()) return found;
  return nullptr;
}

// Defined here because the body needs the complete SceneObject. It relies on `_owner`, which
// Attach sets after construction, so a component's constructor cannot use it.
template <typename T>
T* Component::GetComponent() const {
  return _owner->GetComponent<T>();
}

}  // namespace kelvaron
