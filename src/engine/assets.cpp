#include "engine/assets.hpp"

#include <cstdlib>
#include <unordered_map>

#include "core/asset_root.hpp"
#include "engine/scene_file.hpp"

namespace kelvaron {
namespace {
// Loaders are registered once per asset type at static initialisation.
std::unordered_map<std::type_index, AssetLoader>& Loaders() {
  static std::unordered_map<std::type_index, AssetLoader> loaders;
  return loaders;
}
}  // namespace

Assets::Assets() : _root(DefaultAssetRoot()) {}

std::filesystem::path Assets::Resolve(const std::string& path) const {
  if (path.empty()) return {};
  // Under the root first, so that a file of the same name in the working directory cannot stand in
  // for an asset.
  std::error_code ec;
  std::filesystem::path given(path);
  if (given.is_relative()) {
    auto under = _root / given;
    if (std::filesystem::is_regular_file(under, ec)) return under;
  }
  if (std::filesystem::is_regular_file(given, ec)) return given;
  return {};
}

void Assets::RegisterLoader(std::type_index type, AssetLoader loader) {
  Loaders()[type] = std::move(loader);
}

std::shared_ptr<Object> Assets::LoadErased(std::type_index type, const std::string& path,
                                           std::string& error) {
  auto key = std::make_pair(type, path);
  if (auto it = _cache.find(key); it != _cache.end()) return it->second;
  auto resolved = Resolve(path);
  if (resolved.empty()) {
    error = "asset not found: " + path + " (looked under " + _root.string() +
            " and in the working directory)";
    return nullptr;
  }
  std::shared_ptr<Object> asset;
  auto& loaders = Loaders();
  if (auto it = loaders.find(type); it != loaders.end())
    asset = it->second(*this, resolved, error);
  else
    asset = LoadDataAsset(*this, resolved, type, error);
  if (asset) _cache[key] = asset;
  return asset;
}

}  // namespace kelvaron
