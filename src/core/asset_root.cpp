/*
 * Picks the asset folder by trying the candidates in turn on every call; the environment value and
 * the final fallback are returned without checking that they exist.
 */
#include "core/asset_root.hpp"

#include <dlfcn.h>

#include <cstdlib>

namespace kelvaron {
namespace {

// share/kelvaron/assets relative to the folder this library was loaded from.
std::filesystem::path InstalledAssets() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&DefaultAssetRoot), &info) || !info.dli_fname) return {};
  std::error_code ec;
  const auto library = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) return {};
  // Two parents up from the resolved library file: /opt/k/lib/libx.so gives
  // /opt/k/share/kelvaron/assets.
  const auto assets = library.parent_path().parent_path() / "share" / "kelvaron" / "assets";
  return std::filesystem::is_directory(assets, ec) ? assets : std::filesystem::path();
}

}  // namespace

std::filesystem::path DefaultAssetRoot() {
  if (const char* env = std::getenv("KELVARON_ASSETS"); env && *env) return env;
  if (auto installed = InstalledAssets(); !installed.empty()) return installed;
#ifdef KELVARON_ASSET_DIR
  std::error_code ec;
  if (std::filesystem::is_directory(KELVARON_ASSET_DIR, ec)) return KELVARON_ASSET_DIR;
#endif
  return "assets";
}

}  // namespace kelvaron
