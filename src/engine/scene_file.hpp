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
//                           "Prefab": "templates/ball.json",
//                           "OnDone": [ { "target": { "ref": "spin" }, "method": "Stop" } ] } } ],
//         "children": [ ... ] },
//       { "template": "templates/ball.json", "name": "Ball", "position": [1, 0, 2] } ] }
// A template file holds one object: { "object": { ... } }. Ids are local to their file (and to each
// copy of a template). Every setting must name a field of the component's class.
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/setting_value.hpp"

namespace kelvaron {

class Engine;
class ObjectTemplate;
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
};

class Assets;
class Object;
// The loader of data assets, for types that register no loader of their own.
std::shared_ptr<Object> LoadDataAsset(Assets& assets, const std::filesystem::path& path,
                                      std::type_index type, std::string& error);

}  // namespace kelvaron
