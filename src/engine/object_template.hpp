#pragma once
// An object template: a saved object hierarchy with its component settings, read from a template
// file, that Engine::Instantiate copies into the scene as often as needed.
#include <memory>
#include <string>

#include "engine/object.hpp"

namespace kelvaron {

struct ObjectDescription;

class ObjectTemplate : public Object {
 public:
  explicit ObjectTemplate(std::shared_ptr<const ObjectDescription> description, std::string path);
  const ObjectDescription& Description() const { return *_description; }
  const std::string& Path() const { return _path; }

 private:
  std::shared_ptr<const ObjectDescription> _description;
  std::string _path;
};

}  // namespace kelvaron
