#pragma once
// Scene, template and data-asset files (JSON), and copies of live objects.
//
// A scene file:
//   { "name": "Sample",
//     "objects": [
//       { "id": "cube", "name": "Cube", "tag": "Untagged", "layer": 0, "active": true,
//         "position": [0, 0, 2], "rotation": [0, 45, 0], "scale": [1, 1, 1],
//         "components": [
//           { "type": "Spinner", "id": "spin", "enabled": true,
//             "settings": { "Speed": 90, "Target": { "ref": "cube" },
//                           "Light": { "ref": "lamp", "component": "Light" },
//                           "Ball": "templates/ball.json",
//                           "OnDone": [ { "target": { "ref": "spin" }, "method": "Stop" } ] } } ],
//         "children": [ ... ] },
//       { "template": "templates/ball.json", "name": "Ball", "position": [1, 0, 2] } ] }
// A template file holds one object: { "object": { ... } }. Ids are local to their file, and each
// copy of a template has its own: references inside a template point into the same copy. An object
// that copies a template may add components and children and override the template's name, tag,
// layer, active flag and pose; its "id" names the copy in the placing file. Every setting must name
// a field of the component's class. Errors name the file and the place in it as a JSON pointer
// ("scenes/a.json: /objects/0/components/1/settings/Speed: expected a number, got a string").
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/setting_value.hpp"

namespace kelvaron {

class Engine;
class ObjectTemplate;
struct ObjectDescription;
class Scene;
class SceneObject;
class Transform;

class SceneFile {
 public:
  // Reads and builds a scene; on any failure nothing of it is left and `error` names the file and
  // the place in it.
  static Scene* LoadScene(Engine& engine, const std::string& nameOrPath, std::string& error);
  // The file a scene name or path refers to (empty if none).
  static std::string FindSceneFile(Engine& engine, const std::string& nameOrPath);
  static SceneObject* Instantiate(Engine& engine, const ObjectTemplate& objectTemplate,
                                  Transform* parent);
  static SceneObject* Clone(Engine& engine, SceneObject& original, Transform* parent);

 private:
  class Builder;  // builds objects from descriptions, in scene_file.cpp
  static SceneObject* BuildOne(Engine& engine, const ObjectDescription& description,
                               const std::string& file, Transform* parent);
  static void PlaceBuilt(Engine& engine, const std::vector<SceneObject*>& roots, Transform* parent);
  static void DropScene(Engine& engine, Scene* scene);
};

class Assets;
class Object;
// The loader of data assets, for types that register no loader of their own.
std::shared_ptr<Object> LoadDataAsset(Assets& assets, const std::filesystem::path& path,
                                      std::type_index type, std::string& error);

}  // namespace kelvaron
