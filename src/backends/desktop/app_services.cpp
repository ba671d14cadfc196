/*
 * Registers itself with the engine for its lifetime and records what the app asks for, leaving few
 * real effects: creating the data directory, logging and, if allowed, quitting the engine.
 */
#include "backends/desktop/app_services.hpp"

#include <cstdlib>
#include <filesystem>

#include "core/log.hpp"
#include "engine/engine.hpp"

namespace kelvaron {
namespace {
// A variable that is set but empty counts as unset, and the temporary directory is the last
// resort.
std::string DefaultDataPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/kelvaron";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/kelvaron";
  return (std::filesystem::temp_directory_path() / "kelvaron").string();
}
}  // namespace

// Trailing slashes are dropped, so "/data//" becomes "/data", while "/" alone is kept.
DesktopAppServices::DesktopAppServices(Engine& engine, std::string persistentDataPath)
    : _engine(engine),
      _dataPath(persistentDataPath.empty() ? DefaultDataPath() : std::move(persistentDataPath)) {
  while (_dataPath.size() > 1 && _dataPath.back() == '/') _dataPath.pop_back();
  _engine.Provide<IAppServices>(this);
}

DesktopAppServices::~DesktopAppServices() {
  if (_engine.Service<IAppServices>() == this) _engine.Provide<IAppServices>(nullptr);
}

void DesktopAppServices::OpenUrl(const std::string& url) {
  _urls.push_back(url);
  Log::Info("Opening URL: " + url);
}

void DesktopAppServices::Quit() {
  ++_quitRequests;
  if (!_quitEndsRun) {
    Log::Info("The app asked to quit; this run goes on");
    return;
  }
  _engine.Quit();
}

// The error_code overload makes a failed lookup return false instead of throwing.
bool DesktopAppServices::FileExists(const std::string& path) const {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Tries to create the directory on each call, and returns the path even if that fails.
std::string DesktopAppServices::PersistentDataPath() const {
  std::error_code ec;
  std::filesystem::create_directories(_dataPath, ec);
  if (ec) Log::Warning("Cannot create the data directory " + _dataPath + ": " + ec.message());
  return _dataPath;
}

}  // namespace kelvaron
