#pragma once
// The app's entry into its own logic: on start it loads the start scene into the base scene, and
// afterwards it swaps demo scenes on request, one at a time. It keeps two containers in the base
// scene: one for objects that survive every switch, one for objects of the current demo that go
// with it. The base scene stays the engine's active scene throughout.
#include <string>

#include "core/math.hpp"
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class ObjectTemplate;
class Scene;
class SceneObject;

class SceneSwitcher : public Component {
 public:
  // The switcher that was created last.
  static Ref<SceneSwitcher> Instance;

  Ref<SceneObject> ActiveObjectsContainer;
  Ref<SceneObject> ActiveObjectsToDestroy;
  std::string StartScene;

  void OnCreate() override;
  void Start() override;

  // Requests a switch to the named demo scene; returns at once. Requests that arrive while a
  // switch is under way, or that name the current scene, are dropped.
  void LoadScene(std::string sceneName);
  // Keeps an object through every later switch, under ActiveObjectsContainer.
  void MoveObjectToBase(SceneObject* sceneObject);
  // A copy, at a world pose, that belongs to the current demo and goes at the next switch. A
  // rotation of four zeros stands for no rotation.
  void InstantiateForCurrentScene(const ObjectTemplate& original, Vec3 position, Quat rotation);
  void InstantiateForCurrentScene(SceneObject& original, Vec3 position, Quat rotation);
  // The start-up sequence: waits for the end of the first frame, then loads StartScene.
  Sequence InitSceneLoad();

  const std::string& CurrentScene() const { return _currentScene; }
  bool SceneChangeComplete() const { return _sceneChangeComplete; }
  Scene* BaseScene() const { return _baseScene; }

 private:
  Sequence LoadSceneAsync(std::string sceneName);
  void PlaceCopy(SceneObject* copy, Vec3 position, Quat rotation);
  void HideSpinner();

  Scene* _baseScene = nullptr;
  bool _sceneChangeComplete = true;
  std::string _currentScene;
};

}  // namespace kelvaron
