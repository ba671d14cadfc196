#pragma once
// The engine's bridge to Android objects: static fields of Android classes, the current activity,
// and calls of Java methods on objects reached through it. The phone build talks to the Java VM;
// the desktop stand-in answers with a small model of the few objects the app uses.
#include <memory>
#include <string>

namespace kelvaron {

// A Java object reached through the bridge. Unknown fields and methods read as absent or false.
class AndroidObject {
 public:
  virtual ~AndroidObject() = default;
  // The object held in an instance field, or null.
  virtual std::shared_ptr<AndroidObject> GetObjectField(const std::string& field) = 0;
  // Calls a boolean method that takes one int argument.
  virtual bool CallBool(const std::string& method, int argument) = 0;
};

class IAndroidBridge {
 public:
  virtual ~IAndroidBridge() = default;
  // A static int field of a Java class ("android.view.HapticFeedbackConstants", "VIRTUAL_KEY");
  // false when the class or field does not exist.
  virtual bool GetStaticInt(const std::string& className, const std::string& field, int& value) = 0;
  // The activity the engine runs in, or null.
  virtual std::shared_ptr<AndroidObject> CurrentActivity() = 0;
};

// The name of the activity's field that holds the view the engine draws into.
inline constexpr const char* kActivityPlayerViewField = "playerView";

}  // namespace kelvaron
