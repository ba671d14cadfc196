#pragma once
// Asset files: found under the asset root (assets/), loaded by the loader registered for their
// type, and cached by path. Named resources live in assets/resources/.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/object.hpp"

namespace kelvaron {

class Assets;

// Loads an asset of one type from a resolved file; returns null and sets `error` on failure.
// Every asset type derives from Object.
using AssetLoader = std::function<std::shared_ptr<Object>(Assets&, const std::filesystem::path&,
                                                          std::string& error)>;

class Assets {
 public:
  // The root is DefaultAssetRoot() (core/asset_root.hpp): $KELVARON_ASSETS, else the installed
  // assets beside the libraries, else the source tree's, else ./assets.
  Assets();
  const std::filesystem::path& Root() const { return _root; }
  void SetRoot(std::filesystem::path root) { _root = std::move(root); }

  // An existing file named by `path`: relative to the root, or as given (absolute, or relative to
  // the working directory). Empty when there is none.
  std::filesystem::path Resolve(const std::string& path) const;

  // Loads (or returns the cached) asset of type T at `path`; null with `error` set on failure.
  template <typename T>
  std::shared_ptr<T> Load(const std::string& path, std::string* error = nullptr) {
    std::string err;
    auto p = std::dynamic_pointer_cast<T>(LoadErased(std::type_index(typeid(T)), path, err));
    if (!p && err.empty()) err = path + ": not an asset of the expected type";
    if (error) *error = err;
    return p;
  }
  std::shared_ptr<Object> LoadErased(std::type_index type, const std::string& path,
                                     std::string& error);

  // A named resource: "resources/<name>.json" under the root. Null when missing.
  template <typename T>
  std::shared_ptr<T> LoadResource(const std::string& name, std::string* error = nullptr) {
    return Load<T>("resources/" + name + ".json", error);
  }

  void ClearCache() { _cache.clear(); }

  // Loaders are class-level: each asset type registers one at static initialisation.
  static void RegisterLoader(std::type_index type, AssetLoader loader);
  template <typename T>
  static bool RegisterLoader(AssetLoader loader) {
    RegisterLoader(std::type_index(typeid(T)), std::move(loader));
    return true;
  }

 private:
  std::filesystem::path _root;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Object>> _cache;
};

}  // namespace kelvaron
