#pragma once
// One haptic tick (the carousel gives one whenever its centred item changes), performed by the
// view the app's Android activity shows, reached through the engine's bridge to Android objects.
#include <memory>

#include "engine/component.hpp"

namespace kelvaron {

class AndroidObject;
class IAndroidBridge;

class HapticManager : public Component {
 public:
  // The bridge objects, fetched once.
  class HapticFeedbackManager {
   public:
    explicit HapticFeedbackManager(IAndroidBridge& bridge);
    bool Perform();
    // Whether these objects came through another bridge than `current`, or their activity is gone.
    bool Stale(const IAndroidBridge* current) const {
      return current != _bridge || _activity.expired();
    }

    int HapticFeedbackConstantsKey = 0;
    std::shared_ptr<AndroidObject> PlayerView;

   private:
    const IAndroidBridge* _bridge;
    std::weak_ptr<AndroidObject> _activity;
  };

  // One tick; returns whether the platform performed it.
  static bool HapticFeedback();

 private:
  static std::unique_ptr<HapticFeedbackManager> _hapticFeedbackManager;
};

}  // namespace kelvaron
