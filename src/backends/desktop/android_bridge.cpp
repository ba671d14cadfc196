/*
 * Answers haptic requests on the desktop by counting them. A caller looks up a constant by name,
 * asks for the activity, takes the player view from its field and calls the haptic method there.
 * The bridge keeps hold of that same view, so it can read the counts back later.
 */
#include "backends/desktop/android_bridge.hpp"

#include "engine/engine.hpp"

namespace kelvaron {
namespace {
// android.view.HapticFeedbackConstants, as the platform defines them.
const std::map<std::string, int> kHapticConstants = {
    {"LONG_PRESS", 0},    {"VIRTUAL_KEY", 1}, {"KEYBOARD_TAP", 3}, {"CLOCK_TICK", 4},
    {"CONTEXT_CLICK", 6}, {"CONFIRM", 16},    {"REJECT", 17}};
}  // namespace

class DesktopAndroidBridge::View : public AndroidObject {
 public:
  std::shared_ptr<AndroidObject> GetObjectField(const std::string&) override { return nullptr; }
  bool CallBool(const std::string& method, int argument) override {
    if (method != "performHapticFeedback") return false;
    // A constant seen for the first time starts at 0.
    ++ticks[argument];
    return true;
  }
  std::map<int, int> ticks;
};

class DesktopAndroidBridge::Activity : public AndroidObject {
 public:
  explicit Activity(std::shared_ptr<View> v) : view(std::move(v)) {}
  std::shared_ptr<AndroidObject> GetObjectField(const std::string& field) override {
    return field == kActivityPlayerViewField ? view : nullptr;
  }
  bool CallBool(const std::string&, int) override { return false; }
  std::shared_ptr<View> view;
};

// The view must be built before the activity that shares it, which the member order in the class
// ensures.
DesktopAndroidBridge::DesktopAndroidBridge(Engine& engine)
    : _engine(engine),
      _view(std::make_shared<View>()),
      _activity(std::make_shared<Activity>(_view)) {
  _engine.Provide<IAndroidBridge>(this);
}

DesktopAndroidBridge::~DesktopAndroidBridge() {
  // Withdraws only itself; a bridge provided since then stays in place.
  if (_engine.Service<IAndroidBridge>() == this) _engine.Provide<IAndroidBridge>(nullptr);
}

// Counts every call, including those that return false, and leaves value untouched on failure.
bool DesktopAndroidBridge::GetStaticInt(const std::string& className, const std::string& field,
                                        int& value) {
  ++_staticReads;
  if (className != "android.view.HapticFeedbackConstants") return false;
  auto it = kHapticConstants.find(field);
  if (it == kHapticConstants.end()) return false;
  value = it->second;
  return true;
}

std::shared_ptr<AndroidObject> DesktopAndroidBridge::CurrentActivity() {
  ++_activityRequests;
  return _activity;
}

int DesktopAndroidBridge::HapticTicks() const {
  int n = 0;
  for (auto& [constant, count] : _view->ticks) n += count;
  return n;
}

// Uses find because operator[] would insert an entry; a constant never performed gives 0.
int DesktopAndroidBridge::HapticTicks(int constant) const {
  auto it = _view->ticks.find(constant);
  return it == _view->ticks.end() ? 0 : it->second;
}

}  // namespace kelvaron
