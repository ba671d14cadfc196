#pragma once
// The desktop's app services: URLs are logged rather than opened, quitting asks the engine to quit
// (unless the run has turned quitting off, as a tour does: the demo's quit is then logged and the
// run goes on), and the sleep timeout and activity indicator are kept as state (a desktop does not
// dim).
#include <string>
#include <vector>

#include "platform/app_services.hpp"

namespace kelvaron {

class Engine;

class DesktopAppServices : public IAppServices {
 public:
  // Provides itself to the engine. The data directory defaults to $XDG_DATA_HOME/kelvaron (or
  // ~/.local/share/kelvaron); it is created when first asked for.
  explicit DesktopAppServices(Engine& engine, std::string persistentDataPath = {});
  ~DesktopAppServices() override;
  DesktopAppServices(const DesktopAppServices&) = delete;
  DesktopAppServices& operator=(const DesktopAppServices&) = delete;

  void OpenUrl(const std::string& url) override;
  void Quit() override;
  SleepTimeout GetSleepTimeout() const override { return _sleepTimeout; }
  void SetSleepTimeout(SleepTimeout timeout) override { _sleepTimeout = timeout; }
  void SetActivityIndicatorStyle(ActivityIndicatorStyle style) override { _style = style; }
  void StartActivityIndicator() override { _indicatorRunning = true; }
  void StopActivityIndicator() override { _indicatorRunning = false; }
  std::string PersistentDataPath() const override;
  bool FileExists(const std::string& path) const override;

  // Whether Quit ends the run (the default).
  void SetQuitEndsRun(bool ends) { _quitEndsRun = ends; }
  int QuitRequests() const { return _quitRequests; }

  const std::vector<std::string>& OpenedUrls() const { return _urls; }
  ActivityIndicatorStyle IndicatorStyle() const { return _style; }
  bool IndicatorRunning() const { return _indicatorRunning; }

 private:
  Engine& _engine;
  std::string _dataPath;
  std::vector<std::string> _urls;
  SleepTimeout _sleepTimeout = SleepTimeout::SystemSetting;
  ActivityIndicatorStyle _style = ActivityIndicatorStyle::Large;
  bool _indicatorRunning = false;
  bool _quitEndsRun = true;
  int _quitRequests = 0;
};

}  // namespace kelvaron
