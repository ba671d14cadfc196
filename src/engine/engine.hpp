#pragma once
// The engine: owns scenes, scene objects and their components, the clocks, input, random numbers,
// the registered services and systems, and runs the frame loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/sequence.hpp"
#include "engine/assets.hpp"
#include "engine/component.hpp"
#include "engine/engine_system.hpp"
#include "engine/input.hpp"
#include "engine/random.hpp"
#include "engine/scene.hpp"
#include "engine/scene_object.hpp"
#include "engine/time.hpp"

namespace kelvaron {

class ObjectTemplate;

// How an asynchronous load treats the scenes already loaded: Additive keeps them; Single unloads
// every one of them (objects kept across loads stay) and makes the new scene the active one.
enum class LoadSceneMode { Additive, Single };

class Engine {
 public:
  // The newest engine alive on this thread becomes the current one; class-level services (the depth
  // hub, singletons) reach the engine through Current(). When it goes, the newest one left takes
  // over, whatever the order engines end in.
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static Engine* Current();
  // Tells runs apart: every engine gets a new id, never reused in the process (class-level state
  // that belongs to one run, such as a singleton's, compares it).
  std::uint64_t RunId() const { return _runId; }

  Time& GetTime() { return _time; }
  const Time& GetTime() const { return _time; }
  Input& GetInput() { return _input; }
  Random& GetRandom() { return _random; }
  Assets& GetAssets() { return _assets; }
  SequenceScheduler& Sequences() { return _sequences; }

  // Services by interface type, provided by backends and looked up by Parts.
  template <typename T>
  void Provide(T* service) {
    _services[std::type_index(typeid(T))] = service;
  }
  template <typename T>
  T* Service() const {
    auto it = _services.find(std::type_index(typeid(T)));
    return it == _services.end() ? nullptr : static_cast<T*>(it->second);
  }
  // A service the engine owns, made with T's default constructor on first request and provided
  // as T from then on. Class-level facades (the depth hub) keep their state here, so every engine
  // starts fresh and ends with its state. Destroyed with the engine, after Shutdown.
  template <typename T>
  T& OwnedService() {
    if (T* existing = Service<T>()) return *existing;
    auto owned = std::make_shared<T>();
    T* service = owned.get();
    _ownedServices.push_back(std::move(owned));
    Provide<T>(service);
    return *service;
  }
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);

  // ---- Objects ----
  // Creates an empty active object in `scene` (the active scene when null).
  SceneObject* CreateObject(std::string name, Scene* scene = nullptr);
  // Destroys a scene object (with its children) or a component at the end of the frame (at once
  // when no frame is running). Until then it stays in place, but it no longer acts and finds skip
  // it.
  void Destroy(Object* object);
  // Destroys one object with its children at once, leaving everything else that waits for the end
  // of the frame waiting; for tear-down and tools.
  void DestroyImmediate(SceneObject* object);
  // Deep copy of an object with its children and component settings; references inside the copied
  // hierarchy point into the copy. The copy goes under `parent` (or to the root of the active
  // scene).
  SceneObject* Instantiate(SceneObject& original, Transform* parent = nullptr);
  // Instantiates an object template asset.
  SceneObject* Instantiate(const ObjectTemplate& objectTemplate, Transform* parent = nullptr);
  void DontDestroyOnLoad(SceneObject* object);

  // Finds by name and tag see active objects only, first found in creation order; finds by
  // component type see enabled components on active objects unless includeInactive is set.
  SceneObject* Find(const std::string& name) const;
  SceneObject* FindWithTag(const std::string& tag) const;
  std::vector<SceneObject*> FindObjectsWithTag(const std::string& tag) const;
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : _components)
      if (c && !c->_destroyPending && (includeInactive || c->IsActiveAndEnabled()))
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : _components)
      if (c && !c->_destroyPending && (includeInactive || c->IsActiveAndEnabled()))
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  // Every object in creation order; destroyed ones (IsDestroyed) stay listed until the frame ends.
  const std::vector<std::shared_ptr<SceneObject>>& Objects() const { return _objects; }
  // Every component in creation order. While a frame runs, entries may be destroyed (IsDestroyed)
  // or null; they are dropped at the end of the frame.
  const std::vector<Component*>& Components() const { return _components; }

  // ---- Scenes ----
  // The active scene; the first scene loaded stays the active one unless changed. Scene pointers
  // stay valid for the engine's life; an unloaded scene reports !IsLoaded().
  Scene* ActiveScene() const { return _active; }
  void SetActiveScene(Scene* scene) { _active = scene; }
  Scene* DontDestroyOnLoadScene() const { return _keep.get(); }
  Scene* GetSceneByName(const std::string& name) const;
  std::vector<Scene*> LoadedScenes() const;
  // An empty scene, for code and tests that build scenes by hand.
  Scene* CreateScene(const std::string& name);
  // Loads a scene file at once and adds it; on failure nothing of it remains and the error is
  // logged and returned (empty string on success).
  std::string LoadScene(const std::string& nameOrPath, Scene** loaded = nullptr);
  // Asynchronous load: the scene is read and built at the start of a later frame. A Single load
  // unloads the loaded scenes at once (their objects go at the end of this frame, before the new
  // scene is built).
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& nameOrPath,
                                                 LoadSceneMode mode = LoadSceneMode::Additive);
  // Destroys the scene's objects at the end of the frame (at once outside a frame); done after
  // that. Objects kept across loads stay. Unloading a scene twice returns the first operation.
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene* scene);

  // ---- Frame loop ----
  // Runs one frame. With a fixed frame time (GetTime().SetFixedFrameTime), frames are
  // deterministic.
  void Step();
  void Step(float deltaTime);
  // Sends OnApplicationPause to every active component.
  void SetApplicationPaused(bool paused);
  // Destroys every object (OnDisable, OnDestroy) and every scene; the destructor does it too. Call
  // it before tearing down the systems that components use.
  void Shutdown();
  void Quit() { _quitRequested = true; }
  bool QuitRequested() const { return _quitRequested; }
  // Camera rendering hooks, for the renderer.
  void CallForActive(const std::function<void(Component&)>& fn) const;

 private:
  friend class SceneObject;
  friend class Component;
  friend class SceneFile;

  void Register(Component* component);
  void SetComponentEnabledState(Component& component, bool active);
  void QueueStart(Component& component);
  void RunFixedSteps(float dt);
  void RunPendingStarts();
  void RunHook(void (Component::*hook)(), bool startedOnly = true);
  static void Call(Component& component, void (Component::*hook)(), const char* hookName);
  static bool Acting(const Component& component);
  void ProcessPendingLoads();
  void ProcessDestroys();
  void DestroyPending();
  void DestroyNow(SceneObject& object);
  void DestroyComponentNow(Component& component);
  void MarkForDestroy(SceneObject& object);
  void ProcessUnloads();
  void Compact();
  Scene* AddScene(std::string name, std::string path);
  void RemoveScene(Scene* scene);
  bool IsLoadedScene(const Scene* scene) const;
  // Moves objects built under an inactive staging object to `parent` (or the scene root) without
  // running hooks, then activates them, so that every object of a scene or template exists before
  // the first OnCreate runs.
  void PlaceBuilt(const std::vector<SceneObject*>& roots, Transform* parent);

  Time _time;
  Input _input;
  Random _random;
  Assets _assets;
  SequenceScheduler _sequences;
  std::unordered_map<std::type_index, void*> _services;
  std::vector<std::shared_ptr<void>> _ownedServices;
  std::vector<EngineSystem*> _systems;

  std::vector<std::shared_ptr<SceneObject>> _objects;
  std::vector<Component*> _components;
  std::vector<Component*> _pendingStarts;
  std::vector<Object*> _pendingDestroys;
  // Destroyed components, kept alive until the frame ends so that no pointer to them dangles.
  std::vector<std::shared_ptr<Component>> _graveyard;
  bool _needsCompact = false;
  std::vector<std::unique_ptr<Scene>> _scenes;
  std::vector<std::unique_ptr<Scene>> _unloadedScenes;
  std::unique_ptr<Scene> _keep;
  Scene* _active = nullptr;
  int _nextSceneHandle = 1;

  struct PendingLoad {
    std::string nameOrPath;
    std::shared_ptr<AsyncOperation> operation;
    std::int64_t requestFrame;
  };
  struct PendingUnload {
    Scene* scene;
    std::shared_ptr<AsyncOperation> operation;
  };
  std::vector<PendingLoad> _pendingLoads;
  std::vector<PendingUnload> _pendingUnloads;

  bool _quitRequested = false;
  bool _shutDown = false;
  bool _inFrame = false;
  // Hooks and activation walks under way. Outside a frame, destruction waits until none is, so
  // that a hook that destroys its own object never frees what a walk still holds.
  int _busy = 0;
  struct BusyScope {
    explicit BusyScope(Engine& e) : engine(e) { ++engine._busy; }
    ~BusyScope() { engine.LeaveBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    Engine& engine;
  };
  void LeaveBusy();
  void FlushDestroysOutsideFrame();
  std::uint64_t _runId;
};

}  // namespace kelvaron
