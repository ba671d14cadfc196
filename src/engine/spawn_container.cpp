/*
 * Picks the scene that spawned objects belong to, then either makes a root object there or reuses
 * a live one by name.
 */
#include "engine/spawn_container.hpp"

#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

namespace {

Scene* SpawnScene(const Component& owner) {
  Engine& engine = owner.GetEngine();
  Scene* scene = owner.GetObject().GetScene();
  // Objects under the don't-destroy scene would outlive every load, so such owners use the active
  // scene.
  if (!scene || scene == engine.DontDestroyOnLoadScene() || !scene->IsLoaded())
    scene = engine.ActiveScene();
  return scene;
}

}  // namespace

SceneObject* CreateSpawnContainer(const Component& owner, const std::string& name) {
  return owner.GetEngine().CreateObject(name, SpawnScene(owner));
}

SceneObject* FindOrCreateSpawnContainer(const Component& owner, const std::string& name) {
  Engine& engine = owner.GetEngine();
  Scene* scene = SpawnScene(owner);
  // Destroyed roots can still be listed, so they are skipped; the first live match wins.
  if (scene)
    for (SceneObject* root : scene->RootObjects())
      if (root && !root->IsDestroyed() && root->Name() == name) return root;
  return engine.CreateObject(name, scene);
}

}  // namespace kelvaron
