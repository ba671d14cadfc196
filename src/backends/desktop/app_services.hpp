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
  SleepTimeout GetSleepTimeout() const override { return sleepTimeout_; }
  void SetSleepTimeout(SleepTimeout timeout) override { sleepTimeout_ = timeout; }
  void SetActivityIndicatorStyle(ActivityIndicatorStyle style) override { style_ = style; }
  void StartActivityIndicator() override { indicatorRunning_ = true; }
  void StopActivityIndicator() override { indicatorRunning_ = false; }
  std::string PersistentDataPath() const override;
  bool FileExists(const std::string& path) const override;

  // Whether Quit ends the run (the default).
  void SetQuitEndsRun(bool ends) { quitEndsRun_ = ends; }
  int QuitRequests() const { return quitRequests_; }

  const std::vector<std::string>& OpenedUrls() const { return urls_; }
  ActivityIndicatorStyle IndicatorStyle() const { return style_; }
  bool IndicatorRunning() const { return indicatorRunning_; }

 private:
  Engine& engine_;
  std::string dataPath_;
  std::vector<std::string> urls_;
  SleepTimeout sleepTimeout_ = SleepTimeout::SystemSetting;
  ActivityIndicatorStyle style_ = ActivityIndicatorStyle::Large;
  bool indicatorRunning_ = false;
  bool quitEndsRun_ = true;
  int quitRequests_ = 0;
};

}  // namespace kelvaron
