#pragma once
// Where the real RGB-D samples for tests are: $KELVARON_TEST_DATA when set, else the first
// "shared/data" folder above the working directory (tests run from the source tree, which may be
// a worktree nested a level deeper than the main checkout). Tests skip when it is missing.
#include <cstdlib>
#include <filesystem>

namespace kelvaron {

inline std::filesystem::path SharedTestData(const std::filesystem::path& relative) {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("KELVARON_TEST_DATA")) return fs::path(env) / relative;
  std::error_code ec;
  for (fs::path dir = fs::current_path(ec); !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_directory(dir / "shared" / "data" / relative, ec)) return dir / "shared" / "data" / relative;
    if (dir == dir.root_path()) break;
  }
  return fs::path("shared/data") / relative;  // missing: the caller skips
}

}  // namespace kelvaron
