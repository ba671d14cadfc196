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

Engine::Engine() : runId_(nextRunId++) {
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
  if (shutDown_) return;
  shutDown_ = true;
  for (auto& load : pendingLoads_) {
    load.operation->error_ = "the engine shut down before the scene was loaded";
    load.operation->done_ = true;
  }
  pendingLoads_.clear();
  // OnDestroy hooks may create objects (a singleton asked for late); those go in the next pass.
  for (int pass = 0; pass < 8; ++pass) {
    std::vector<SceneObject*> roots;
    for (auto& object : objects_)
      if (!object->IsDestroyed() && !object->GetTransform().Parent()) roots.push_back(object.get());
    if (roots.empty()) break;
    for (SceneObject* root : roots) MarkForDestroy(*root);
    ProcessDestroys();
  }
  Compact();
  for (auto& scene : scenes_) {
    scene->loaded_ = false;
    unloadedScenes_.push_back(std::move(scene));
  }
  scenes_.clear();
  if (keep_) keep_->loaded_ = false;
  active_ = nullptr;
}

void Engine::AddSystem(EngineSystem* system) {
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end())
    systems_.push_back(system);
}

void Engine::RemoveSystem(EngineSystem* system) {
  std::erase(systems_, system);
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
  components_.push_back(component);
}

// Whether the engine calls the component's hooks: it has been enabled (and not disabled since) and
// is not being destroyed. The same as IsActiveAndEnabled() outside OnCreate, without reading the
// object and its parents, which matters when a frame visits every component several times.
bool Engine::Acting(const Component& c) {
  return c.enabledCalled_ && !c.destroyPending_;
}

void Engine::SetComponentEnabledState(Component& c, bool objectActive) {
  BusyScope busy(*this);
  if (c.destroyPending_) return;
  if (objectActive && !c.created_) {
    c.created_ = true;
    Call(c, &Component::OnCreate, "OnCreate");
    if (c.destroyPending_) return;
  }
  bool shouldBeEnabled = objectActive && c.enabled_ && c.owner_->ActiveInHierarchy();
  if (shouldBeEnabled && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    Call(c, &Component::OnEnable, "OnEnable");
    QueueStart(c);
  } else if (!shouldBeEnabled && c.enabledCalled_) {
    c.enabledCalled_ = false;
    Call(c, &Component::OnDisable, "OnDisable");
    // Sequences end when their object is deactivated (not when only the component is disabled).
    if (!c.owner_->ActiveInHierarchy()) sequences_.StopAll(&c);
  }
}

void Engine::QueueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  pendingStarts_.push_back(&c);
}

void Engine::RunPendingStarts() {
  // Starts may add components; those start in the same pass, before their first frame hook. The
  // pass count only guards against a Start that adds a component every time.
  for (int pass = 0; pass < 16 && !pendingStarts_.empty(); ++pass) {
    std::vector<Component*> starting;
    starting.swap(pendingStarts_);
    for (Component* c : starting) {
      c->startQueued_ = false;
      if (c->started_ || c->destroyPending_) continue;
      if (!c->IsActiveAndEnabled()) continue;  // queued again when enabled
      c->started_ = true;
      Call(*c, &Component::Start, "Start");
    }
  }
}

void Engine::RunHook(void (Component::*hook)(), bool startedOnly) {
  const char* name = hook == &Component::Update        ? "Update"
                     : hook == &Component::LateUpdate  ? "LateUpdate"
                     : hook == &Component::FixedUpdate ? "FixedUpdate"
                                                       : "hook";
  std::size_t count = components_.size();  // components added during the pass wait for next time
  for (std::size_t i = 0; i < count; ++i) {
    // Components live all over the heap; asking for one a few places ahead hides most of the wait
    // for memory once there are more than the caches hold.
    if (i + kPrefetchAhead < count) __builtin_prefetch(components_[i + kPrefetchAhead]);
    Component* c = components_[i];
    if (!c || (startedOnly && !c->started_) || !Acting(*c)) continue;
    Call(*c, hook, name);
  }
}

void Engine::CallForActive(const std::function<void(Component&)>& fn) const {
  std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && Acting(*c)) fn(*c);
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
  float dt = time_.fixedFrameTime_;
  auto now = Time::Clock::now();
  time_.realDeltaTime_ =
      time_.frameCount_ == 0 ? 0.0f : std::chrono::duration<float>(now - time_.lastFrame_).count();
  if (dt <= 0) {
    dt = std::chrono::duration<float>(now - time_.lastFrame_).count();
    if (time_.frameCount_ == 0) dt = time_.fixedDeltaTime_;
    dt = std::min(dt, time_.maximumDeltaTime_);
  }
  time_.lastFrame_ = now;
  Step(dt);
}

void Engine::Step(float deltaTime) {
  // A clock never runs backwards, and a broken frame time must not poison it.
  if (!(deltaTime >= 0) || !std::isfinite(deltaTime)) deltaTime = 0;
  inFrame_ = true;
  time_.frameCount_++;
  time_.unscaledDeltaTime_ = deltaTime;
  time_.deltaTime_ = deltaTime * time_.timeScale_;
  time_.time_ += time_.deltaTime_;
  sequences_.BeginFrame(time_.frameCount_, time_.time_);

  RunFixedSteps(time_.deltaTime_);

  input_.BeginFrame();
  for (EngineSystem* s : systems_) s->BeginFrame(*this);
  ProcessPendingLoads();

  RunPendingStarts();
  RunHook(&Component::Update);
  sequences_.ResumeFrameWaits();
  RunHook(&Component::LateUpdate);

  for (EngineSystem* s : systems_) s->Render(*this);
  for (EngineSystem* s : systems_) s->Ui(*this);

  sequences_.ResumeEndOfFrame();
  ProcessDestroys();
  for (EngineSystem* s : systems_) s->EndFrame(*this);
  Compact();
  inFrame_ = false;
}

void Engine::RunFixedSteps(float dt) {
  time_.fixedAccumulator_ += dt;
  const double step = time_.fixedDeltaTime_;
  // Never more steps than the largest frame time allows, so a slow frame cannot snowball.
  int budget = std::max(1, static_cast<int>(time_.maximumDeltaTime_ / step + 0.5));
  while (time_.fixedAccumulator_ + 1e-9 >= step && budget-- > 0) {
    time_.fixedAccumulator_ -= step;
    time_.fixedTime_ += step;
    time_.inFixedStep_ = true;
    RunHook(&Component::FixedUpdate);
    for (EngineSystem* s : systems_) s->PhysicsStep(*this, static_cast<float>(step));
    time_.inFixedStep_ = false;
    sequences_.ResumeAfterPhysicsStep();
  }
  if (budget <= 0) time_.fixedAccumulator_ = 0;
}

// ---- Objects ----

SceneObject* Engine::CreateObject(std::string name, Scene* scene) {
  if (!scene || !scene->IsLoaded()) scene = active_ ? active_ : CreateScene("Untitled");
  auto object = std::make_shared<SceneObject>(*this, std::move(name));
  object->scene_ = scene;
  objects_.push_back(object);
  return object.get();
}

void Engine::MarkForDestroy(SceneObject& object) {
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  pendingDestroys_.push_back(&object);
  for (auto& c : object.components_) c->destroyPending_ = true;
  for (Transform* child : object.GetTransform().Children()) MarkForDestroy(child->Object());
}

void Engine::Destroy(Object* object) {
  if (!object || object->IsDestroyed()) return;
  if (auto* so = dynamic_cast<SceneObject*>(object)) {
    MarkForDestroy(*so);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    if (c->destroyPending_) return;
    c->destroyPending_ = true;
    // The component stops acting now; its OnDisable and OnDestroy run at the end of the frame.
    pendingDestroys_.push_back(c);
  } else {
    return;  // assets are released when nothing holds them
  }
  FlushDestroysOutsideFrame();
}

void Engine::FlushDestroysOutsideFrame() {
  if (inFrame_ || busy_ > 0 || pendingDestroys_.empty()) return;
  ProcessDestroys();
  Compact();
}

void Engine::LeaveBusy() {
  if (--busy_ == 0) FlushDestroysOutsideFrame();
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
  if (!inFrame_ && busy_ == 0) Compact();
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.IsDestroyed()) return;
  c.destroyPending_ = true;
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    Call(c, &Component::OnDisable, "OnDisable");
  }
  sequences_.StopAll(&c);
  if (c.created_) Call(c, &Component::OnDestroy, "OnDestroy");
  c.AfterDestroy();
  c.MarkDestroyed();
  needsCompact_ = true;
}

void Engine::DestroyNow(SceneObject& object) {
  if (object.IsDestroyed()) return;
  BusyScope busy(*this);
  object.destroyPending_ = true;
  // Children first, so that parents outlive the components below them.
  auto children = object.GetTransform().Children();
  for (Transform* child : children) DestroyNow(child->Object());
  for (std::size_t i = 0; i < object.components_.size(); ++i)
    DestroyComponentNow(*object.components_[i]);
  object.GetTransform().Detach();
  object.MarkDestroyed();
  needsCompact_ = true;
}

void Engine::ProcessDestroys() {
  BusyScope busy(*this);  // the OnDisable and OnDestroy hooks it runs must not flush again
  // OnDestroy hooks of an unloaded scene may destroy more; the loop takes those too.
  do {
    DestroyPending();
    ProcessUnloads();
  } while (!pendingDestroys_.empty());
}

void Engine::DestroyPending() {
  while (!pendingDestroys_.empty()) {
    std::vector<Object*> batch;
    batch.swap(pendingDestroys_);
    for (Object* o : batch) {
      if (o->IsDestroyed()) continue;
      if (auto* so = dynamic_cast<SceneObject*>(o)) {
        DestroyNow(*so);
        continue;
      }
      auto* c = static_cast<Component*>(o);
      DestroyComponentNow(*c);
      auto& list = c->owner_->components_;
      auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
      if (it != list.end()) {
        graveyard_.push_back(std::move(*it));
        list.erase(it);
      }
    }
  }
}

// A scene goes once its objects are gone, including any created in it after the unload was asked.
void Engine::ProcessUnloads() {
  while (!pendingUnloads_.empty()) {
    auto unloads = std::move(pendingUnloads_);
    pendingUnloads_.clear();
    for (auto& u : unloads) {
      for (int pass = 0; pass < 8; ++pass) {
        std::vector<SceneObject*> roots;
        for (auto& o : objects_)
          if (!o->IsDestroyed() && o->scene_ == u.scene && !o->GetTransform().Parent())
            roots.push_back(o.get());
        if (roots.empty()) break;
        for (SceneObject* root : roots) {
          MarkForDestroy(*root);
          DestroyNow(*root);
        }
      }
      RemoveScene(u.scene);
      u.operation->progress_ = 1;
      u.operation->done_ = true;
    }
  }
}

// Frees what was destroyed. Never while a sequence step executes: the step may belong to one of
// the components that would be freed.
void Engine::Compact() {
  if (!needsCompact_ || sequences_.Executing()) return;
  needsCompact_ = false;
  auto destroyed = [](const Object* o) { return !o || o->IsDestroyed(); };
  std::erase_if(components_, destroyed);
  std::erase_if(pendingStarts_, destroyed);
  std::erase_if(pendingDestroys_, destroyed);
  std::erase_if(objects_, [](const auto& o) { return o->IsDestroyed(); });
  graveyard_.clear();
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  SceneObject& root = object->GetTransform().Root()->Object();
  if (!keep_) keep_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", "", 0);
  root.SetSceneRecursive(keep_.get());
}

SceneObject* Engine::Find(const std::string& name) const {
  for (auto& o : objects_)
    if (!o->destroyPending_ && o->Name() == name && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

SceneObject* Engine::FindWithTag(const std::string& tag) const {
  for (auto& o : objects_)
    if (!o->destroyPending_ && o->CompareTag(tag) && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

std::vector<SceneObject*> Engine::FindObjectsWithTag(const std::string& tag) const {
  std::vector<SceneObject*> out;
  for (auto& o : objects_)
    if (!o->destroyPending_ && o->CompareTag(tag) && o->ActiveInHierarchy()) out.push_back(o.get());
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
  for (auto& o : engine_->Objects())
    if (!o->IsDestroyed() && o->GetScene() == this && !o->GetTransform().Parent())
      out.push_back(o.get());
  return out;
}

void Engine::PlaceBuilt(const std::vector<SceneObject*>& roots, Transform* parent) {
  BusyScope busy(*this);  // a root destroyed by its own hooks goes once all are placed
  for (SceneObject* root : roots) {
    Transform& t = root->GetTransform();
    t.Detach();
    t.parent_ = parent;
    if (parent) {
      parent->children_.push_back(&t);
      root->SetSceneRecursive(parent->Object().scene_);
    }
  }
  for (SceneObject* root : roots)
    if (!root->destroyPending_) root->RefreshActivation(false);
}

Scene* Engine::AddScene(std::string name, std::string path) {
  scenes_.push_back(
      std::make_unique<Scene>(*this, std::move(name), std::move(path), nextSceneHandle_++));
  Scene* scene = scenes_.back().get();
  if (!active_) active_ = scene;
  return scene;
}

Scene* Engine::CreateScene(const std::string& name) {
  return AddScene(name, "");
}

// Unloaded scenes are kept (not loaded) so that pointers to them stay valid.
void Engine::RemoveScene(Scene* scene) {
  auto it =
      std::find_if(scenes_.begin(), scenes_.end(), [scene](auto& s) { return s.get() == scene; });
  if (it == scenes_.end()) return;
  scene->loaded_ = false;
  unloadedScenes_.push_back(std::move(*it));
  scenes_.erase(it);
  if (active_ == scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
}

bool Engine::IsLoadedScene(const Scene* scene) const {
  return std::any_of(scenes_.begin(), scenes_.end(), [scene](auto& s) { return s.get() == scene; });
}

Scene* Engine::GetSceneByName(const std::string& name) const {
  for (auto& s : scenes_)
    if (s->Name() == name) return s.get();
  return nullptr;
}

std::vector<Scene*> Engine::LoadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_) out.push_back(s.get());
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
    for (auto& pending : pendingLoads_) {
      pending.operation->error_ = "replaced by the load of '" + nameOrPath + "'";
      pending.operation->progress_ = 1;
      pending.operation->done_ = true;
    }
    pendingLoads_.clear();
    for (Scene* scene : LoadedScenes()) UnloadSceneAsync(scene);
  }
  pendingLoads_.push_back({nameOrPath, op, time_.frameCount_});
  return op;
}

void Engine::ProcessPendingLoads() {
  std::vector<PendingLoad> ready;
  for (auto it = pendingLoads_.begin(); it != pendingLoads_.end();) {
    if (it->requestFrame < time_.frameCount_) {
      ready.push_back(std::move(*it));
      it = pendingLoads_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& load : ready) {
    std::string error = LoadScene(load.nameOrPath, &load.operation->scene_);
    load.operation->error_ = error;
    load.operation->progress_ = 1;
    load.operation->done_ = true;
  }
}

std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(Scene* scene) {
  auto op = std::make_shared<AsyncOperation>();
  if (!scene || !IsLoadedScene(scene)) {
    op->error_ = scene ? "scene '" + scene->Name() + "' is not loaded" : "no scene to unload";
    op->done_ = true;
    return op;
  }
  for (auto& u : pendingUnloads_)
    if (u.scene == scene) return u.operation;
  for (auto& o : objects_)
    if (o->GetScene() == scene && !o->GetTransform().Parent()) MarkForDestroy(*o);
  pendingUnloads_.push_back({scene, op});
  if (!inFrame_) {
    ProcessDestroys();
    Compact();
  }
  return op;
}

}  // namespace kelvaron
