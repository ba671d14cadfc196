/*
 * Swaps a placeholder object for an instance of its template during creation. The instance takes
 * over the placeholder's parent and children before the placeholder is destroyed, so the children
 * outlive it.
 */
#include "interaction/instantiate_prefab_here.hpp"

#include <filesystem>

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/scene.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron {
namespace {

// The active-scene test comes first, so the switcher matters only for a scene that is not the
// active one.
bool OpenedOnItsOwn(const SceneObject& object) {
  Engine& engine = object.GetEngine();
  if (object.GetScene() == engine.ActiveScene()) return true;
  const SceneSwitcher* switcher = SceneSwitcher::Instance.Get();
  return !switcher || switcher->IsDestroyed();
}

}  // namespace

void InstantiatePrefabHere::OnCreate() {
  if (!OpenedOnItsOwn(GetObject())) return;
  if (!Prefab) {
    Log::Warning("InstantiatePrefabHere on \"" + GetObject().Name() + "\" has no Prefab");
    return;
  }
  Engine& engine = GetEngine();
  Transform* parent = GetTransform().Parent();
  // Made under the placeholder, so that it joins the placeholder's scene, then moved beside it.
  SceneObject* copy = engine.Instantiate(*Prefab, &GetTransform());
  if (!copy) return;
  copy->GetTransform().SetParent(parent, false);
  // Clears any offset or turn the template's root carries, relative to the parent.
  copy->GetTransform().SetLocalPosition(Vec3(0.0f));
  copy->GetTransform().SetLocalRotation(Quat(1, 0, 0, 0));
  // Walks a copy of the child list, because SetParent changes the list it came from.
  for (Transform* child : std::vector<Transform*>(GetTransform().Children()))
    if (child != &copy->GetTransform()) child->SetParent(&copy->GetTransform(), true);
  engine.Destroy(&GetObject());
  // An unnamed template is logged by its file name without extension: "props/tree.asset" gives
  // "tree".
  const std::string name = Prefab->Name().empty()
                               ? std::filesystem::path(Prefab->Path()).stem().string()
                               : Prefab->Name();
  const Scene* scene = GetObject().GetScene();
  Log::Info("Added " + name + " on scene " + (scene ? scene->Name() : std::string()));
}

KELVARON_REGISTER_CLASS(InstantiatePrefabHere, [](auto& c) {
  c.Field("Prefab", &InstantiatePrefabHere::Prefab);
})

}  // namespace kelvaron
