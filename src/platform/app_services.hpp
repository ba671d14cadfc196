#pragma once
// Services of the app's platform: opening a URL, quitting, the screen's sleep timeout, the native
// activity indicator and the persistent data directory.
#include <string>

namespace kelvaron {

enum class SleepTimeout {
  SystemSetting,  // the screen dims and sleeps as the device settings say
  NeverSleep,
};

// Styles of the platform's native activity indicator; DontShow draws nothing.
enum class ActivityIndicatorStyle { DontShow, Large, Small };

class IAppServices {
 public:
  virtual ~IAppServices() = default;
  virtual void OpenUrl(const std::string& url) = 0;
  virtual void Quit() = 0;

  virtual SleepTimeout GetSleepTimeout() const = 0;
  virtual void SetSleepTimeout(SleepTimeout timeout) = 0;

  virtual void SetActivityIndicatorStyle(ActivityIndicatorStyle style) = 0;
  virtual void StartActivityIndicator() = 0;
  virtual void StopActivityIndicator() = 0;

  // The directory the app may keep files in across runs (no trailing slash).
  virtual std::string PersistentDataPath() const = 0;
};

}  // namespace kelvaron
