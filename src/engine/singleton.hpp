#pragma once
// Singleton<T>: the base of a component class T (T derives from Singleton<T>) of which one
// instance serves the whole program through the class-level T::Instance(). The first call finds
// the T already placed in the loaded scenes, or creates one on a new object named
// "(singleton) <class name>" that survives scene loads.
//
//   class PlaneService : public Singleton<PlaneService> { ... };
//   if (PlaneService* planes = PlaneService::Instance()) planes->...;
//
// Once any T has been destroyed (at exit, or when a scene holding one is unloaded), Instance()
// returns none for the rest of the run, even if another T exists: late callers during tear-down
// must not bring a fresh one to life. A run is one engine's life; a new engine starts afresh.
#include <cstdint>
#include <mutex>

#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/ref.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

template <typename T>
class Singleton : public Component {
 public:
  // The shared instance, or null once an instance has been destroyed (or with no engine).
  static T* Instance() { return TryGetInstance(); }

 protected:
  void AfterDestroy() final {
    _quittingApplication = true;
    _quittingRun = GetEngine().RunId();
  }

 private:
  static T* TryGetInstance();

  static inline Ref<T> _instance;
  // Re-entrant: creating the instance runs its OnCreate, which may ask for Instance() again.
  static inline std::recursive_mutex _lock;
  static inline bool _quittingApplication = false;
  static inline std::uint64_t _quittingRun = 0;  // the run that set _quittingApplication
};

template <typename T>
T* Singleton<T>::TryGetInstance() {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  if (_quittingApplication) {
    if (_quittingRun == engine->RunId()) return nullptr;
    _quittingApplication = false;  // a new run; the old one's instance reads as absent
  }
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_instance) {
    std::vector<T*> found = engine->FindObjectsOfType<T>();
    _instance = found.empty() ? nullptr : found.front();
    // Several placed in the scenes: hand out the first, create nothing.
    if (found.size() >= 2) return _instance.Get();
    if (!_instance) {
      SceneObject* object = engine->CreateObject("Singleton");
      T* created = object->template AddComponent<T>();
      _instance = created;
      object->SetName("(singleton) " + TypeName<T>());
      engine->DontDestroyOnLoad(object);
    }
  }
  return _instance.Get();
}

}  // namespace kelvaron
