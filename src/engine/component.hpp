#pragma once
// Components: the behaviour attached to scene objects. The engine calls their hooks; a component
// overrides the ones it uses. Frame order (see Engine::Step): fixed steps (FixedUpdate, physics,
// OnContactBegin, physics-step sequences) -> input -> pending Start -> Update -> frame and seconds
// sequences -> LateUpdate -> rendering (per camera: OnPreRender, ..., OnRenderImage, OnPostRender)
// -> UI and OnGui -> end-of-frame sequences -> pending destroys (OnDisable, OnDestroy).
#include <string>

#include "core/sequence.hpp"
#include "engine/object.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Engine;
class SceneObject;
class Transform;
class RenderTexture;
struct Contact;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& GetObject() const { return *_owner; }
  Transform& GetTransform() const;
  Engine& GetEngine() const;

  // Own enabled flag; a component acts when enabled and its object is active in the hierarchy.
  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  bool Started() const { return _started; }

  // Timed sequences owned by this component; they end when it is destroyed or deactivated.
  SequenceHandle StartSequence(Sequence sequence, std::string name = {});
  void StopSequence(const SequenceHandle& handle);
  void StopSequence(const std::string& name);
  void StopAllSequences();

  template <typename T>
  T* GetComponent() const;

  // Hooks.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnPreRender() {}
  virtual void OnPostRender() {}
  // Image post-processing: reads `source`, writes `destination`. Only components that override
  // it take part in a camera's effect chain (HasRenderImage).
  virtual void OnRenderImage(RenderTexture& source, RenderTexture& destination);
  virtual bool HasRenderImage() const { return false; }
  virtual void OnContactBegin(const Contact&) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnGui() {}

 protected:
  // Runs after OnDestroy, for engine-level base classes (Singleton) that must see every destruction
  // even when a derived class overrides OnDestroy without calling theirs.
  virtual void AfterDestroy() {}

 private:
  friend class SceneObject;
  friend class Engine;
  SceneObject* _owner = nullptr;
  bool _enabled = true;
  bool _created = false;
  bool _enabledCalled = false;  // OnEnable ran and OnDisable has not
  bool _started = false;
  bool _startQueued = false;
  bool _destroyPending = false;
};

}  // namespace kelvaron
// Component::GetComponent is defined in scene_object.hpp.
