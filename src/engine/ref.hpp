#pragma once
// Ref<T>: a weak reference to a scene object, component or asset. A reference to something
// destroyed reads as absent (tests false, Get() returns null); it never dangles.
//
// Reading a reference (Get, bool, ->, Lock) works where T is only declared, so headers can hold
// Ref<Collider> members; making one from a T* needs the whole class.
#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/object.hpp"

namespace kelvaron {

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {  // NOLINT: implicit, as a pointer converts
    if (!object) return;
    const Object* base = object;
    _owner = base->weak_from_this();
    _raw = object;
  }
  Ref(const std::shared_ptr<T>& object) : Ref(object.get()) {}  // NOLINT
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}  // NOLINT

  T* Get() const {
    auto locked = _owner.lock();
    if (!locked || locked->IsDestroyed()) return nullptr;
    return _raw;
  }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  operator T*() const { return Get(); }  // NOLINT
  std::shared_ptr<T> Lock() const {
    auto locked = _owner.lock();
    if (!locked || locked->IsDestroyed()) return nullptr;
    return std::shared_ptr<T>(std::const_pointer_cast<Object>(locked), _raw);
  }
  void Reset() {
    _owner.reset();
    _raw = nullptr;
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  std::weak_ptr<const Object> _owner;
  T* _raw = nullptr;  // valid while _owner is alive: it is the same object
};

}  // namespace kelvaron
