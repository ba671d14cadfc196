/*
 * Keeps components' created and enabled state in step with the activation of the hierarchy they
 * hang in. SetActive and a change of parent note the activation from before the change, and
 * RefreshActivation pushes any difference down the tree. Attach does the same for a single new
 * component.
 */
#include "engine/scene_object.hpp"

#include "engine/engine.hpp"

namespace kelvaron {

SceneObject::SceneObject(Engine& engine, std::string name) : _engine(&engine) {
  SetName(std::move(name));
}

SceneObject::~SceneObject() = default;

Scene* SceneObject::GetScene() const {
  return _scene;
}

bool SceneObject::ActiveInHierarchy() const {
  for (const Transform* t = &_transform; t; t = t->Parent())
    if (!t->Object()._activeSelf) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active == _activeSelf) return;
  Engine::BusyScope busy(*_engine);
  bool wasActive = ActiveInHierarchy();
  _activeSelf = active;
  RefreshActivation(wasActive);
}

// Walks the hierarchy below this object and brings each component's created and enabled state in
// line with the new activation.
void SceneObject::RefreshActivation(bool wasActive) {
  bool nowActive = ActiveInHierarchy();
  // Switching an object on under an inactive parent gives false both times, so its components are
  // left alone.
  if (wasActive == nowActive) return;
  // Hooks may add components or children, or reparent; work on what was there when this began.
  std::vector<std::shared_ptr<Component>> components = _components;
  for (auto& c : components) _engine->SetComponentEnabledState(*c, nowActive);
  std::vector<Transform*> children = _transform.Children();
  for (Transform* child : children) {
    SceneObject& c = child->Object();
    // A child switched off by its own flag was inactive before and stays so; one that a hook has
    // moved elsewhere is skipped.
    if (c._activeSelf && child->Parent() == &_transform) c.RefreshActivation(wasActive);
  }
}

void SceneObject::OnParentChanged(bool wasActive) {
  Engine::BusyScope busy(*_engine);
  // An object that becomes a root keeps the scene it had.
  if (Transform* parent = _transform.Parent()) SetSceneRecursive(parent->Object()._scene);
  RefreshActivation(wasActive);
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  _scene = scene;
  for (Transform* child : _transform.Children()) child->Object().SetSceneRecursive(scene);
}

Component* SceneObject::AddComponent(std::shared_ptr<Component> component) {
  Component* raw = component.get();
  Attach(std::move(component));
  return raw;
}

void SceneObject::Attach(std::shared_ptr<Component> component) {
  Engine::BusyScope busy(*_engine);
  Component* raw = component.get();
  raw->_owner = this;
  if (raw->Name().empty()) raw->SetName(Name());
  _components.push_back(std::move(component));
  _engine->Register(raw);
  // The component is already listed and registered here, so its hooks can find it through
  // GetComponent.
  if (ActiveInHierarchy()) _engine->SetComponentEnabledState(*raw, true);
}

}  // namespace kelvaron
