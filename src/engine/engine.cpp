#include "engine/engine.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

#include "core/log.hpp"
#include "engine/scene_file.hpp"

namespace kelvaron {
namespace {
constexpr std::size_t kPrefetchAhead = 8;
// Engines alive on this thread, oldest first; the last is the current one, also kept as a plain
// pointer: Current() runs on every depth read, and a plain initial-exec thread-local is one load
// (no initialisation check, no call into the dynamic loader).
thread_local std::vector<Engine*> liveEngines;
[[gnu::tls_model("initial-exec")]] thread_local Engine* currentEngine = nullptr;
std::atomic<std::uint64_t> nextRunId{1};
}  // namespace

Engine::Engine() : _runId(nextRunId++) {
  liveEngines.push_back(this);
  currentEngine = this;
}

Engine::~Engine() {
  Shutdown();
  std::erase(liveEngines, this);
  currentEngine = liveEngines.empty() ? nullptr : liveEngines.back();
}

Engine* Engine::Current() {
  return currentEngine;
}

void Engine::Shutdown() {
  if (_shutDown) return;
  _shutDown = true;
  for (auto& load : _pendingLoads) {
    load.operation->_error = "the engine shut down before the scene was loaded";
    load.operation->_done = true;
  }
  _pendingLoads.clear();
  // OnDestroy hooks may create objects (a singleton asked for late); those go in the next pass.
  for (int pass = 0; pass < 8; ++pass) {
    std::vector<SceneObject*> roots;
    for (auto& object : _objects)
      if (!object->IsDestroyed() && !object->GetTransform().Parent()) roots.push_back(object.get());
    if (roots.empty()) break;
    for (SceneObject* root : roots) MarkForDestroy(*root);
    ProcessDestroys();
  }
  Compact();
  for (auto& scene : _scenes) {
    scene->_loaded = false;
    _unloadedScenes.push_back(std::move(scene));
  }
  _scenes.clear();
  if (_keep) _keep->_loaded = false;
  _active = nullptr;
}

void Engine::AddSystem(EngineSystem* system) {
  if (std::find(_systems.begin(), _systems.end(), system) == _systems.end())
    _systems.push_back(system);
}

void Engine::RemoveSystem(EngineSystem* system) {
  std::erase(_systems, system);
}

// ---- Hooks ----

// Hooks never throw into the frame loop: a failing component is logged and the frame goes on.
void Engine::Call(Component& component, void (Component::*hook)(), const char* hookName) {
  BusyScope busy(component.GetEngine());
  try {
    (component.*hook)();
  } catch (const std::exception& e) {
    Log::Error(std::string(hookName) + " of " + component.ClassName() + " on '" +
               component.GetObject().Name() + "' failed: " + e.what());
  } catch (...) {
    Log::Error(std::string(hookName) + " of " + component.ClassName() + " on '" +
               component.GetObject().Name() + "' failed");
  }
}

void Engine::Register(Component* component) {
  _components.push_back(component);
}

// Whether the engine calls the component's hooks: it has been enabled (and not disabled since) and
// is not being destroyed. The same as IsActiveAndEnabled() outside OnCreate, without reading the
// object and its parents, which matters when a frame visits every component several times.
bool Engine::Acting(const Component& c) {
  return c._enabledCalled && !c._destroyPending;
}

void Engine::SetComponentEnabledState(Component& c, bool objectActive) {
  BusyScope busy(*this);
  if (c._destroyPending) return;
  if (objectActive && !c._created) {
    c._created = true;
    Call(c, &Component::OnCreate, "OnCreate");
    if (c._destroyPending) return;
  }
  bool shouldBeEnabled = objectActive && c._enabled && c._owner->ActiveInHierarchy();
  if (shouldBeEnabled && !c._enabledCalled) {
    c._enabledCalled = true;
    Call(c, &Component::OnEnable, "OnEnable");
    QueueStart(c);
  } else if (!shouldBeEnabled && c._enabledCalled) {
    c._enabledCalled = false;
    Call(c, &Component::OnDisable, "OnDisable");
    // Sequences end when their object is deactivated (not when only the component is disabled).
    if (!c._owner->ActiveInHierarchy()) _sequences.StopAll(&c);
  }
}

void Engine::QueueStart(Component& c) {
  if (c._started || c._startQueued) return;
  c._startQueued = true;
  _pendingStarts.push_back(&c);
}

void Engine::RunPendingStarts() {
  // Starts may add components; those start in the same pass, before their first frame hook. The
  // pass count only guards against a Start that adds a component every time.
  for (int pass = 0; pass < 16 && !_pendingStarts.empty(); ++pass) {
    std::vector<Component*> starting;
    starting.swap(_pendingStarts);
    for (Component* c : starting) {
      c->_startQueued = false;
      if (c->_started || c->_destroyPending) continue;
      if (!c->IsActiveAndEnabled()) continue;  // queued again when enabled
      c->_started = true;
      Call(*c, &Component::Start, "Start");
    }
  }
}

void Engine::RunHook(void (Component::*hook)(), bool startedOnly) {
  const char* name = hook == &Component::Update        ? "Update"
                     : hook == &Component::LateUpdate  ? "LateUpdate"
                     : hook == &Component::FixedUpdate ? "FixedUpdate"
                                                       : "hook";
  std::size_t count = _components.size();  // components added during the pass wait for next time
  for (std::size_t i = 0; i < count; ++i) {
    // Components live all over the heap; asking for one a few places ahead hides most of the wait
    // for memory once there are more than the caches hold.
    if (i + kPrefetchAhead < count) __builtin_prefetch(_components[i + kPrefetchAhead]);
    Component* c = _components[i];
    if (!c || (startedOnly && !c->_started) || !Acting(*c)) continue;
    Call(*c, hook, name);
  }
}

void Engine::CallForActive(const std::function<void(Component&)>& fn) const {
  std::size_t count = _components.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = _components[i];
    if (c && c->_started && Acting(*c)) fn(*c);
  }
}

void Engine::SetApplicationPaused(bool paused) {
  CallForActive([paused](Component& c) {
    try {
      c.OnApplicationPause(paused);
    } catch (const std::exception& e) {
      Log::Error("OnApplicationPause of " + c.ClassName() + " on '" + c.GetObject().Name() +
                 "' failed: " + e.what());
    } catch (...) {
      Log::Error("OnApplicationPause of " + c.ClassName() + " on '" + c.GetObject().Name() +
                 "' failed");
    }
  });
}

// ---- Frame loop ----

void Engine::Step() {
  float dt = _time._fixedFrameTime;
  auto now = Time::Clock::now();
  _time._realDeltaTime =
      _time._frameCount == 0 ? 0.0f : std::chrono::duration<float>(now - _time._lastFrame).count();
  if (dt <= 0) {
    dt = std::chrono::duration<float>(now - _time._lastFrame).count();
    if (_time._frameCount == 0) dt = _time._fixedDeltaTime;
    dt = std::min(dt, _time._maximumDeltaTime);
  }
  _time._lastFrame = now;
  Step(dt);
}

void Engine::Step(float deltaTime) {
  // A clock never runs backwards, and a broken frame time must not poison it.
  if (!(deltaTime >= 0) || !std::isfinite(deltaTime)) deltaTime = 0;
  _inFrame = true;
  _time._frameCount++;
  _time._unscaledDeltaTime = deltaTime;
  _time._deltaTime = deltaTime * _time._timeScale;
  _time._time += _time._deltaTime;
  _sequences.BeginFrame(_time._frameCount, _time._time);

  RunFixedSteps(_time._deltaTime);

  _input.BeginFrame();
  for (EngineSystem* s : _systems) s->BeginFrame(*this);
  ProcessPendingLoads();

  RunPendingStarts();
  RunHook(&Component::Update);
  _sequences.ResumeFrameWaits();
  RunHook(&Component::LateUpdate);

  for (EngineSystem* s : _systems) s->Render(*this);
  for (EngineSystem* s : _systems) s->Ui(*this);

  _sequences.ResumeEndOfFrame();
  ProcessDestroys();
  for (EngineSystem* s : _systems) s->EndFrame(*this);
  Compact();
  _inFrame = false;
}

void Engine::RunFixedSteps(float dt) {
  _time._fixedAccumulator += dt;
  const double step = _time._fixedDeltaTime;
  // Never more steps than the largest frame time allows, so a slow frame cannot snowball.
  int budget = std::max(1, static_cast<int>(_time._maximumDeltaTime / step + 0.5));
  while (_time._fixedAccumulator + 1e-9 >= step && budget-- > 0) {
    _time._fixedAccumulator -= step;
    _time._fixedTime += step;
    _time._inFixedStep = true;
    RunHook(&Component::FixedUpdate);
    for (EngineSystem* s : _systems) s->PhysicsStep(*this, static_cast<float>(step));
    _time._inFixedStep = false;
    _sequences.ResumeAfterPhysicsStep();
  }
  if (budget <= 0) _time._fixedAccumulator = 0;
}

// ---- Objects ----

SceneObject* Engine::CreateObject(std::string name, Scene* scene) {
  if (!scene || !scene->IsLoaded()) scene = _active ? _active : CreateScene("Untitled");
  auto object = std::make_shared<SceneObject>(*this, std::move(name));
  object->_scene = scene;
  _objects.push_back(object);
  return object.get();
}

void Engine::MarkForDestroy(SceneObject& object) {
  if (object._destroyPending) return;
  object._destroyPending = true;
  _pendingDestroys.push_back(&object);
  for (auto& c : object._components) c->_destroyPending = true;
  for (Transform* child : object.GetTransform().Children()) MarkForDestroy(child->Object());
}

void Engine::Destroy(Object* object) {
  if (!object || object->IsDestroyed()) return;
  if (auto* so = dynamic_cast<SceneObject*>(object)) {
    MarkForDestroy(*so);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    if (c->_destroyPending) return;
    c->_destroyPending = true;
    // The component stops acting now; its OnDisable and OnDestroy run at the end of the frame.
    _pendingDestroys.push_back(c);
  } else {
    return;  // assets are released when nothing holds them
  }
  FlushDestroysOutsideFrame();
}

void Engine::FlushDestroysOutsideFrame() {
  if (_inFrame || _busy > 0 || _pendingDestroys.empty()) return;
  ProcessDestroys();
  Compact();
}

void Engine::LeaveBusy() {
  if (--_busy == 0) FlushDestroysOutsideFrame();
}

void Engine::DestroyImmediate(SceneObject* object) {
  if (!object || object->IsDestroyed()) return;
  // Only this object's subtree: whatever else waits for the end of the frame keeps waiting. The
  // hooks it runs must not flush (and free) the subtree while it is walked.
  {
    BusyScope busy(*this);
    MarkForDestroy(*object);
    DestroyNow(*object);
  }
  if (!_inFrame && _busy == 0) Compact();
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.IsDestroyed()) return;
  c._destroyPending = true;
  if (c._enabledCalled) {
    c._enabledCalled = false;
    Call(c, &Component::OnDisable, "OnDisable");
  }
  _sequences.StopAll(&c);
  if (c._created) Call(c, &Component::OnDestroy, "OnDestroy");
  c.AfterDestroy();
  c.MarkDestroyed();
  _needsCompact = true;
}

void Engine::DestroyNow(SceneObject& object) {
  if (object.IsDestroyed()) return;
  BusyScope busy(*this);
  object._destroyPending = true;
  // Children first, so that parents outlive the components below them.
  auto children = object.GetTransform().Children();
  for (Transform* child : children) DestroyNow(child->Object());
  for (std::size_t i = 0; i < object._components.size(); ++i)
    DestroyComponentNow(*object._components[i]);
  object.GetTransform().Detach();
  object.MarkDestroyed();
  _needsCompact = true;
}

void Engine::ProcessDestroys() {
  BusyScope busy(*this);  // the OnDisable and OnDestroy hooks it runs must not flush again
  // OnDestroy hooks of an unloaded scene may destroy more; the loop takes those too.
  do {
    DestroyPending();
    ProcessUnloads();
  } while (!_pendingDestroys.empty());
}

void Engine::DestroyPending() {
  while (!_pendingDestroys.empty()) {
    std::vector<Object*> batch;
    batch.swap(_pendingDestroys);
    for (Object* o : batch) {
      if (o->IsDestroyed()) continue;
      if (auto* so = dynamic_cast<SceneObject*>(o)) {
        DestroyNow(*so);
        continue;
      }
      auto* c = static_cast<Component*>(o);
      DestroyComponentNow(*c);
      auto& list = c->_owner->_components;
      auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
      if (it != list.end()) {
        _graveyard.push_back(std::move(*it));
        list.erase(it);
      }
    }
  }
}

// A scene goes once its objects are gone, including any created in it after the unload was asked.
void Engine::ProcessUnloads() {
  while (!_pendingUnloads.empty()) {
    auto unloads = std::move(_pendingUnloads);
    _pendingUnloads.clear();
    for (auto& u : unloads) {
      for (int pass = 0; pass < 8; ++pass) {
        std::vector<SceneObject*> roots;
        for (auto& o : _objects)
          if (!o->IsDestroyed() && o->_scene == u.scene && !o->GetTransform().Parent())
            roots.push_back(o.get());
        if (roots.empty()) break;
        for (SceneObject* root : roots) {
          MarkForDestroy(*root);
          DestroyNow(*root);
        }
      }
      RemoveScene(u.scene);
      u.operation->_progress = 1;
      u.operation->_done = true;
    }
  }
}

// Frees what was destroyed. Never while a sequence step executes: the step may belong to one of
// the components that would be freed.
void Engine::Compact() {
  if (!_needsCompact || _sequences.Executing()) return;
  _needsCompact = false;
  auto destroyed = [](const Object* o) { return !o || o->IsDestroyed(); };
  std::erase_if(_components, destroyed);
  std::erase_if(_pendingStarts, destroyed);
  std::erase_if(_pendingDestroys, destroyed);
  std::erase_if(_objects, [](const auto& o) { return o->IsDestroyed(); });
  _graveyard.clear();
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  SceneObject& root = object->GetTransform().Root()->Object();
  if (!_keep) _keep = std::make_unique<Scene>(*this, "DontDestroyOnLoad", "", 0);
  root.SetSceneRecursive(_keep.get());
}

SceneObject* Engine::Find(const std::string& name) const {
  for (auto& o : _objects)
    if (!o->_destroyPending && o->Name() == name && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

SceneObject* Engine::FindWithTag(const std::string& tag) const {
  for (auto& o : _objects)
    if (!o->_destroyPending && o->CompareTag(tag) && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

std::vector<SceneObject*> Engine::FindObjectsWithTag(const std::string& tag) const {
  std::vector<SceneObject*> out;
  for (auto& o : _objects)
    if (!o->_destroyPending && o->CompareTag(tag) && o->ActiveInHierarchy()) out.push_back(o.get());
  return out;
}

SceneObject* Engine::Instantiate(SceneObject& original, Transform* parent) {
  return SceneFile::Clone(*this, original, parent);
}

SceneObject* Engine::Instantiate(const ObjectTemplate& objectTemplate, Transform* parent) {
  return SceneFile::Instantiate(*this, objectTemplate, parent);
}

// ---- Scenes ----

std::vector<SceneObject*> Scene::RootObjects() const {
  std::vector<SceneObject*> out;
  for (auto& o : _engine->Objects())
    if (!o->IsDestroyed() && o->GetScene() == this && !o->GetTransform().Parent())
      out.push_back(o.get());
  return out;
}

void Engine::PlaceBuilt(const std::vector<SceneObject*>& roots, Transform* parent) {
  BusyScope busy(*this);  // a root destroyed by its own hooks goes once all are placed
  for (SceneObject* root : roots) {
    Transform& t = root->GetTransform();
    t.Detach();
    t._parent = parent;
    if (parent) {
      parent->_children.push_back(&t);
      root->SetSceneRecursive(parent->Object()._scene);
    }
  }
  for (SceneObject* root : roots)
    if (!root->_destroyPending) root->RefreshActivation(false);
}

Scene* Engine::AddScene(std::string name, std::string path) {
  _scenes.push_back(
      std::make_unique<Scene>(*this, std::move(name), std::move(path), _nextSceneHandle++));
  Scene* scene = _scenes.back().get();
  if (!_active) _active = scene;
  return scene;
}

Scene* Engine::CreateScene(const std::string& name) {
  return AddScene(name, "");
}

// Unloaded scenes are kept (not loaded) so that pointers to them stay valid.
void Engine::RemoveScene(Scene* scene) {
  auto it =
      std::find_if(_scenes.begin(), _scenes.end(), [scene](auto& s) { return s.get() == scene; });
  if (it == _scenes.end()) return;
  scene->_loaded = false;
  _unloadedScenes.push_back(std::move(*it));
  _scenes.erase(it);
  if (_active == scene) _active = _scenes.empty() ? nullptr : _scenes.front().get();
}

bool Engine::IsLoadedScene(const Scene* scene) const {
  return std::any_of(_scenes.begin(), _scenes.end(), [scene](auto& s) { return s.get() == scene; });
}

Scene* Engine::GetSceneByName(const std::string& name) const {
  for (auto& s : _scenes)
    if (s->Name() == name) return s.get();
  return nullptr;
}

std::vector<Scene*> Engine::LoadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : _scenes) out.push_back(s.get());
  return out;
}

std::string Engine::LoadScene(const std::string& nameOrPath, Scene** loaded) {
  std::string error;
  Scene* scene = SceneFile::LoadScene(*this, nameOrPath, error);
  if (loaded) *loaded = scene;
  if (!scene) Log::Error(error);
  return scene ? std::string() : error;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& nameOrPath,
                                                       LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  if (mode == LoadSceneMode::Single) {
    // Additive loads asked for earlier would land in the scene set that this load replaces.
    for (auto& pending : _pendingLoads) {
      pending.operation->_error = "replaced by the load of '" + nameOrPath + "'";
      pending.operation->_progress = 1;
      pending.operation->_done = true;
    }
    _pendingLoads.clear();
    for (Scene* scene : LoadedScenes()) UnloadSceneAsync(scene);
  }
  _pendingLoads.push_back({nameOrPath, op, _time._frameCount});
  return op;
}

void Engine::ProcessPendingLoads() {
  std::vector<PendingLoad> ready;
  for (auto it = _pendingLoads.begin(); it != _pendingLoads.end();) {
    if (it->requestFrame < _time._frameCount) {
      ready.push_back(std::move(*it));
      it = _pendingLoads.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& load : ready) {
    std::string error = LoadScene(load.nameOrPath, &load.operation->_scene);
    load.operation->_error = error;
    load.operation->_progress = 1;
    load.operation->_done = true;
  }
}

std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(Scene* scene) {
  auto op = std::make_shared<AsyncOperation>();
  if (!scene || !IsLoadedScene(scene)) {
    op->_error = scene ? "scene '" + scene->Name() + "' is not loaded" : "no scene to unload";
    op->_done = true;
    return op;
  }
  for (auto& u : _pendingUnloads)
    if (u.scene == scene) return u.operation;
  for (auto& o : _objects)
    if (o->GetScene() == scene && !o->GetTransform().Parent()) MarkForDestroy(*o);
  _pendingUnloads.push_back({scene, op});
  if (!_inFrame) {
    ProcessDestroys();
    Compact();
  }
  return op;
}

}  // namespace kelvaron
