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
      : engine_(&engine), name_(std::move(name)), path_(std::move(path)), handle_(handle) {}
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  int Handle() const { return handle_; }
  bool IsLoaded() const { return loaded_; }
  std::vector<SceneObject*> RootObjects() const;

 private:
  friend class Engine;
  Engine* engine_;
  std::string name_;
  std::string path_;
  int handle_;
  bool loaded_ = true;
};

// An asynchronous scene load or unload.
class AsyncOperation {
 public:
  bool IsDone() const { return done_; }
  float Progress() const { return done_ ? 1.0f : progress_; }
  // Empty on success; the reason otherwise (the operation is still done).
  const std::string& Error() const { return error_; }
  bool Failed() const { return !error_.empty(); }
  // The scene a finished load added (null for unloads and failures).
  Scene* LoadedScene() const { return scene_; }

 private:
  friend class Engine;
  Scene* scene_ = nullptr;
  bool done_ = false;
  float progress_ = 0;
  std::string error_;
};

}  // namespace kelvaron
