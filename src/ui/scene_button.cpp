/*
 * Passes a press on to the scene switcher, which loads in its own sequence, so Press returns
 * before the scene has changed. A button with an empty SceneName does nothing, not even log.
 */
#include "ui/scene_button.hpp"

#include "core/log.hpp"
#include "engine/reflection.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron {

void SceneButton::Start() {
  _sceneSwitcher = SceneSwitcher::Instance;
}

void SceneButton::Press() {
  if (SceneName.empty()) return;
  Log::Info("Switching to scene: " + SceneName);
  // A press before this button's start still reaches the switcher.
  SceneSwitcher* switcher = _sceneSwitcher ? _sceneSwitcher.Get() : SceneSwitcher::Instance.Get();
  if (switcher) switcher->LoadScene(SceneName);
}

KELVARON_REGISTER_CLASS(SceneButton, [](auto& c) {
  c.Field("SceneName", &SceneButton::SceneName);
  c.Field("SceneLabel", &SceneButton::SceneLabel);
  c.Method("Press", &SceneButton::Press);
})

}  // namespace kelvaron
