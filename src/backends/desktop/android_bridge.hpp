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
  int StaticFieldReads() const { return _staticReads; }
  int ActivityRequests() const { return _activityRequests; }

 private:
  class View;
  class Activity;
  Engine& _engine;
  std::shared_ptr<View> _view;
  std::shared_ptr<Activity> _activity;
  int _staticReads = 0;
  int _activityRequests = 0;
};

}  // namespace kelvaron
