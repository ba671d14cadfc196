/*
 * Numbers objects from a shared atomic counter, so constructors running on several threads get
 * different ids, and looks class names up in the registry.
 */
#include "engine/object.hpp"

#include <atomic>

#include "engine/reflection.hpp"

namespace kelvaron {
namespace {
std::atomic<std::int64_t> nextId{1};
}  // namespace

const std::string& Reflectable::ClassName() const {
  static const std::string kUnregistered = "(unregistered)";
  const ClassInfo* info = ClassRegistry::Get().FindFor(*this);
  return info ? info->name : kUnregistered;
}

Object::Object() : _id(nextId++) {}

}  // namespace kelvaron
