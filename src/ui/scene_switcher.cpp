/*
 * Swaps demo scenes in a sequence spread over several frames. LoadScene starts LoadSceneAsync,
 * which turns away unusable requests, clears out the old demo, waits for its unload, then waits
 * for the new load and records its name. _sceneChangeComplete acts as the lock between overlapping
 * sequences. Spawned copies join the cleanup through their parent container.
 */
#include "ui/scene_switcher.hpp"

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_file.hpp"
#include "ui/loading_spinner.hpp"

namespace kelvaron {

Ref<SceneSwitcher> SceneSwitcher::Instance;

void SceneSwitcher::OnCreate() {
  Instance = this;
}

void SceneSwitcher::Start() {
  // The sequence waits for the end of the frame before it loads anything, so the active scene read
  // on the next line is still the base scene.
  StartSequence(InitSceneLoad(), "InitSceneLoad");
  _baseScene = GetEngine().ActiveScene();
}

Sequence SceneSwitcher::InitSceneLoad() {
  co_await EndOfFrame{};
  LoadScene(StartScene);
}

void SceneSwitcher::LoadScene(std::string sceneName) {
  StartSequence(LoadSceneAsync(std::move(sceneName)), "LoadSceneAsync");
}

void SceneSwitcher::HideSpinner() {
  if (LoadingSpinner* spinner = LoadingSpinner::Instance.Get()) spinner->Hide();
}

Sequence SceneSwitcher::LoadSceneAsync(std::string sceneName) {
  if (sceneName.empty()) co_return;
  if (LoadingSpinner* spinner = LoadingSpinner::Instance.Get()) spinner->Show();
  if (sceneName == _currentScene || !_sceneChangeComplete) {
    HideSpinner();
    co_return;
  }
  // Taken before the first co_await, so a request that starts while this one is suspended sees
  // false and drops out. Each exit below has to set it back to true, or no later switch could
  // begin.
  _sceneChangeComplete = false;

  Engine& engine = GetEngine();
  // Catches a scene that is loaded without being _currentScene. Nothing is swapped and
  // _currentScene keeps its value.
  if (Scene* loaded = engine.GetSceneByName(sceneName); loaded && loaded->IsLoaded()) {
    _sceneChangeComplete = true;
    HideSpinner();
    co_return;
  }
  // A name that no scene has leaves the current demo in place.
  if (SceneFile::FindSceneFile(engine, sceneName).empty()) {
    Log::Warning("Cannot switch to scene \"" + sceneName + "\": no such scene");
    _sceneChangeComplete = true;
    HideSpinner();
    co_return;
  }

  // Before the first successful load _currentScene is empty, so there is nothing to clear out.
  if (Scene* current = _currentScene.empty() ? nullptr : engine.GetSceneByName(_currentScene);
      current && current->IsLoaded()) {
    // The container is in the base scene, so unloading the demo would leave these objects behind.
    if (SceneObject* container = ActiveObjectsToDestroy.Get()) {
      // Destruction takes effect at the end of the frame, so iterating a copy is enough.
      auto children = container->GetTransform().Children();
      for (Transform* child : children) engine.Destroy(&child->Object());
    }
    // Waiting here keeps the old and the new demo from being loaded side by side.
    auto unload = engine.UnloadSceneAsync(current);
    while (!unload->IsDone()) co_await NextFrame{};
  }

  auto load = engine.LoadSceneAsync(sceneName);
  // The success path has no HideSpinner call; the spinner is given the load operation instead.
  if (LoadingSpinner* spinner = LoadingSpinner::Instance.Get()) spinner->SetLoadingOperation(load);
  while (!load->IsDone()) co_await NextFrame{};
  if (load->Failed()) {
    // The old demo is gone already; the app carries on with none.
    Log::Error("Cannot switch to scene \"" + sceneName + "\": " + load->Error());
    // With the name cleared, the next request skips the unload step, and the demo that was just
    // removed can be asked for again.
    _currentScene.clear();
    _sceneChangeComplete = true;
    HideSpinner();
    co_return;
  }
  _currentScene = sceneName;
  _sceneChangeComplete = true;
}

void SceneSwitcher::MoveObjectToBase(SceneObject* sceneObject) {
  if (!sceneObject) return;
  SceneObject* container = ActiveObjectsContainer.Get();
  if (!container) {
    Log::Warning("SceneSwitcher has no ActiveObjectsContainer; '" + sceneObject->Name() +
                 "' is kept across loads at the top level");
    GetEngine().DontDestroyOnLoad(sceneObject);
    return;
  }
  // A child follows its root's scene, so this also moves the object into the base scene.
  sceneObject->GetTransform().SetParent(&container->GetTransform(), true);
}

void SceneSwitcher::PlaceCopy(SceneObject* copy, Vec3 position, Quat rotation) {
  if (!copy) return;
  // Four zeros have no length and so describe no rotation; the identity, with w first, takes their
  // place.
  if (rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 0)
    rotation = Quat(1, 0, 0, 0);
  copy->GetTransform().SetPositionAndRotation(position, rotation);
}

// Parenting the copy to ActiveObjectsToDestroy is what makes LoadSceneAsync destroy it at the next
// switch.
void SceneSwitcher::InstantiateForCurrentScene(const ObjectTemplate& original, Vec3 position,
                                               Quat rotation) {
  SceneObject* container = ActiveObjectsToDestroy.Get();
  PlaceCopy(GetEngine().Instantiate(original, container ? &container->GetTransform() : nullptr),
            position, rotation);
}

void SceneSwitcher::InstantiateForCurrentScene(SceneObject& original, Vec3 position,
                                               Quat rotation) {
  SceneObject* container = ActiveObjectsToDestroy.Get();
  PlaceCopy(GetEngine().Instantiate(original, container ? &container->GetTransform() : nullptr),
            position, rotation);
}

KELVARON_REGISTER_CLASS(SceneSwitcher, [](auto& c) {
  c.Field("ActiveObjectsContainer", &SceneSwitcher::ActiveObjectsContainer);
  c.Field("ActiveObjectsToDestroy", &SceneSwitcher::ActiveObjectsToDestroy);
  c.Field("StartScene", &SceneSwitcher::StartScene);
  c.Method("LoadScene", &SceneSwitcher::LoadScene);
})

}  // namespace kelvaron
