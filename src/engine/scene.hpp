#pragma once
// A loaded scene: its name, the file it came from, and its root objects (held by the engine).
#include <string>
#include <vector>

namespace kelvaron {

class Engine;
class SceneObject;

class Scene {
 public:
  Scene(Engine& engine, std::string name, std::string path, int handle)
      : _engine(&engine), _name(std::move(name)), _path(std::move(path)), _handle(handle) {}
  const std::string& Name() const { return _name; }
  const std::string& Path() const { return _path; }
  int Handle() const { return _handle; }
  bool IsLoaded() const { return _loaded; }
  std::vector<SceneObject*> RootObjects() const;

 private:
  friend class Engine;
  Engine* _engine;
  std::string _name;
  std::string _path;
  int _handle;
  bool _loaded = true;
};

// An asynchronous scene load or unload.
class AsyncOperation {
 public:
  bool IsDone() const { return _done; }
  float Progress() const { return _done ? 1.0f : _progress; }
  // Empty on success; the reason otherwise (the operation is still done).
  const std::string& Error() const { return _error; }
  bool Failed() const { return !_error.empty(); }
  // The scene a finished load added (null for unloads and failures).
  Scene* LoadedScene() const { return _scene; }

 private:
  friend class Engine;
  Scene* _scene = nullptr;
  bool _done = false;
  float _progress = 0;
  std::string _error;
};

}  // namespace kelvaron
