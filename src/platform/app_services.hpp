#pragma once
// Services of the app's platform: opening a URL, quitting, the screen's sleep timeout, the native
// activity indicator, the persistent data directory and the file-exists test.
#include <string>

namespace kelvaron {

// The screen's sleep timeout: one of the two named values, or a positive number of seconds of no
// touch after which the screen dims (SleepAfterSeconds).
enum class SleepTimeout : int {
  SystemSetting = -2,  // the screen dims and sleeps as the device settings say
  NeverSleep = -1,
};
constexpr SleepTimeout SleepAfterSeconds(int seconds) {
  return static_cast<SleepTimeout>(seconds > 0 ? seconds : 1);
}
// Seconds of a timeout made by SleepAfterSeconds; 0 for the named values.
constexpr int SleepTimeoutSeconds(SleepTimeout timeout) {
  return static_cast<int>(timeout) > 0 ? static_cast<int>(timeout) : 0;
}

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
  // Whether a regular file exists at `path` (directories and broken links do not count).
  virtual bool FileExists(const std::string& path) const = 0;
};

}  // namespace kelvaron
