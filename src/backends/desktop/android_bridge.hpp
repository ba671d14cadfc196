#pragma once
// The desktop stand-in for the bridge to Android objects: it knows the haptic feedback constants
// and an activity whose player view counts the haptic ticks it is asked to perform.
#include <map>
#include <memory>

#include "platform/android_bridge.hpp"

namespace kelvaron {

class Engine;

class DesktopAndroidBridge : public IAndroidBridge {
 public:
  // Provides itself to the engine as the bridge.
  explicit DesktopAndroidBridge(Engine& engine);
  ~DesktopAndroidBridge() override;
  DesktopAndroidBridge(const DesktopAndroidBridge&) = delete;
  DesktopAndroidBridge& operator=(const DesktopAndroidBridge&) = delete;

  bool GetStaticInt(const std::string& className, const std::string& field, int& value) override;
  std::shared_ptr<AndroidObject> CurrentActivity() override;

  // Haptic ticks performed, in all or with one feedback constant.
  int HapticTicks() const;
  int HapticTicks(int feedbackConstant) const;
  // How often code reached into the bridge (static fields read, activity asked for).
  int StaticFieldReads() const { return staticReads_; }
  int ActivityRequests() const { return activityRequests_; }

 private:
  class View;
  class Activity;
  Engine& engine_;
  std::shared_ptr<View> view_;
  std::shared_ptr<Activity> activity_;
  int staticReads_ = 0;
  int activityRequests_ = 0;
};

}  // namespace kelvaron
