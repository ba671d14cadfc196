#pragma once
// Ref<T>: a weak reference to a scene object, component or asset. A reference to something destroyed
// reads as absent (tests false, Get() returns null); it never dangles.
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
    if (object) ptr_ = std::static_pointer_cast<T>(ToShared(object));
  }
  Ref(const std::shared_ptr<T>& object) : ptr_(object) {}  // NOLINT
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT

  T* Get() const {
    auto locked = ptr_.lock();
    if (!locked || IsGone(locked.get())) return nullptr;
    return locked.get();
  }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  operator T*() const { return Get(); }  // NOLINT
  std::shared_ptr<T> Lock() const { return Get() ? ptr_.lock() : nullptr; }
  void Reset() { ptr_.reset(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  static std::shared_ptr<Object> ToShared(T* object) {
    return std::const_pointer_cast<Object>(
        static_cast<const Object*>(object)->weak_from_this().lock());
  }
  static bool IsGone(const T* object) { return static_cast<const Object*>(object)->IsDestroyed(); }
  std::weak_ptr<T> ptr_;
};

}  // namespace kelvaron
