/*
 * Carries out the app's requests to the system on a desktop, recording URLs and quit requests so
 * that a run can inspect them afterwards. The data path is settled at construction, but its
 * directory is created only when the path is asked for.
 */
#include "backends/desktop/app_services.hpp"

#include <cstdlib>
#include <filesystem>

#include "core/log.hpp"
#include "engine/engine.hpp"

namespace kelvaron {
namespace {
std::string DefaultDataPath() {
  // A variable that is set but empty counts as unset, and the search moves on to HOME, then the
  // temporary folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/kelvaron";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/kelvaron";
  return (std::filesystem::temp_directory_path() / "kelvaron").string();
}
}  // namespace

DesktopAppServices::DesktopAppServices(Engine& engine, std::string persistentDataPath)
    : engine_(engine),
      dataPath_(persistentDataPath.empty() ? DefaultDataPath() : std::move(persistentDataPath)) {
  while (dataPath_.size() > 1 && dataPath_.back() == '/') dataPath_.pop_back();
  engine_.Provide<IAppServices>(this);
}

DesktopAppServices::~DesktopAppServices() {
  if (engine_.Service<IAppServices>() == this) engine_.Provide<IAppServices>(nullptr);
}

void DesktopAppServices::OpenUrl(const std::string& url) {
  urls_.push_back(url);
  Log::Info("Opening URL: " + url);
}

void DesktopAppServices::Quit() {
  // Counted first, so requests that do not end the run are included.
  ++quitRequests_;
  if (!quitEndsRun_) {
    Log::Info("The app asked to quit; this run goes on");
    return;
  }
  engine_.Quit();
}

bool DesktopAppServices::FileExists(const std::string& path) const {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string DesktopAppServices::PersistentDataPath() const {
  std::error_code ec;
  // An existing directory is no error. After a failure the path is still returned, so callers may
  // get one they cannot write to.
  std::filesystem::create_directories(dataPath_, ec);
  if (ec) Log::Warning("Cannot create the data directory " + dataPath_ + ": " + ec.message());
  return dataPath_;
}

}  // namespace kelvaron
