#pragma once
// The base of everything the engine names and can destroy: scene objects, components and assets.
#include <cstdint>
#include <memory>
#include <string>

namespace kelvaron {

// Polymorphic root for classes created by name from the class registry.
class Reflectable {
 public:
  virtual ~Reflectable() = default;
  // The class name the registry knows this object by (empty for unregistered classes).
  virtual const std::string& ClassName() const;
};

class Object : public Reflectable, public std::enable_shared_from_this<Object> {
 public:
  Object();
  ~Object() override = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  std::int64_t InstanceId() const { return _id; }
  // True once destruction has taken effect; references to it then read as absent.
  bool IsDestroyed() const { return _destroyed; }

 protected:
  void MarkDestroyed() { _destroyed = true; }

 private:
  friend class Engine;
  std::string _name;
  std::int64_t _id;
  bool _destroyed = false;
};

}  // namespace kelvaron
