/*
 * Asks the activity's view for haptic feedback through bridge objects that are kept in a static
 * between calls. HapticFeedback checks that they still fit the current bridge and a live activity,
 * rebuilds them if not, then calls Perform.
 */
#include "ui/haptic_manager.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "platform/android_bridge.hpp"

namespace kelvaron {

std::unique_ptr<HapticManager::HapticFeedbackManager> HapticManager::_hapticFeedbackManager;

HapticManager::HapticFeedbackManager::HapticFeedbackManager(IAndroidBridge& bridge)
    : _bridge(&bridge) {
  bridge.GetStaticInt("android.view.HapticFeedbackConstants", "VIRTUAL_KEY",
                      HapticFeedbackConstantsKey);
  std::shared_ptr<AndroidObject> activity = bridge.CurrentActivity();
  // Held weakly, so that this reference does not keep the activity alive and Stale can tell when
  // it is gone.
  _activity = activity;
  if (activity) PlayerView = activity->GetObjectField(kActivityPlayerViewField);
}

bool HapticManager::HapticFeedbackManager::Perform() {
  return PlayerView && PlayerView->CallBool("performHapticFeedback", HapticFeedbackConstantsKey);
}

bool HapticManager::HapticFeedback() {
  Engine* engine = Engine::Current();
  IAndroidBridge* bridge = engine ? engine->Service<IAndroidBridge>() : nullptr;
  // A null bridge also counts as stale, so objects from a bridge that has gone are not used.
  if (!_hapticFeedbackManager || _hapticFeedbackManager->Stale(bridge)) {
    // Created on first use, and again only when the app's bridge was replaced.
    if (!bridge) return false;
    _hapticFeedbackManager = std::make_unique<HapticFeedbackManager>(*bridge);
  }
  return _hapticFeedbackManager->Perform();
}

KELVARON_REGISTER_CLASS(HapticManager, [](auto&) {})

}  // namespace kelvaron
