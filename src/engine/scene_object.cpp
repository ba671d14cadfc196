/*
 * Carries activation, scene membership and component attachment through the object tree. SetActive
 * and OnParentChanged pass the activation from before the change to RefreshActivation, which
 * compares it with the present one and has the engine update the components. Those two and Attach
 * hold a BusyScope while they do so.
 */
#include "engine/scene_object.hpp"

#include "engine/engine.hpp"

namespace kelvaron {

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine) {
  SetName(std::move(name));
}

SceneObject::~SceneObject() = default;

Scene* SceneObject::GetScene() const {
  return scene_;
}

bool SceneObject::ActiveInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->Parent())
    if (!t->Object().activeSelf_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  Engine::BusyScope busy(*engine_);
  // Must be read before the flag is written, because RefreshActivation finds a change only by
  // comparing. Under an inactive parent both readings are false, so no component is touched.
  bool wasActive = ActiveInHierarchy();
  activeSelf_ = active;
  RefreshActivation(wasActive);
}

// Walks the hierarchy below this object and brings each component's created and enabled state in
// line with the new activation.
void SceneObject::RefreshActivation(bool wasActive) {
  bool nowActive = ActiveInHierarchy();
  if (wasActive == nowActive) return;
  // Hooks may add components or children, or reparent; work on what was there when this began.
  std::vector<std::shared_ptr<Component>> components = components_;
  for (auto& c : components) engine_->SetComponentEnabledState(*c, nowActive);
  std::vector<Transform*> children = transform_.Children();
  for (Transform* child : children) {
    SceneObject& c = child->Object();
    // A child whose own flag is on shared this object's state before the change, so the same
    // wasActive holds for it. One switched off, or moved away by a hook, is skipped with its
    // subtree.
    if (c.activeSelf_ && child->Parent() == &transform_) c.RefreshActivation(wasActive);
  }
}

void SceneObject::OnParentChanged(bool wasActive) {
  Engine::BusyScope busy(*engine_);
  // Without a new parent the object keeps the scene it had.
  if (Transform* parent = transform_.Parent()) SetSceneRecursive(parent->Object().scene_);
  RefreshActivation(wasActive);
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (Transform* child : transform_.Children()) child->Object().SetSceneRecursive(scene);
}

Component* SceneObject::AddComponent(std::shared_ptr<Component> component) {
  Component* raw = component.get();
  Attach(std::move(component));
  return raw;
}

void SceneObject::Attach(std::shared_ptr<Component> component) {
  Engine::BusyScope busy(*engine_);
  Component* raw = component.get();
  raw->owner_ = this;
  if (raw->Name().empty()) raw->SetName(Name());
  components_.push_back(std::move(component));
  engine_->Register(raw);
  if (ActiveInHierarchy()) engine_->SetComponentEnabledState(*raw, true);
}

}  // namespace kelvaron
