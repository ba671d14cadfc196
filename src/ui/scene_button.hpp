#pragma once
// A carousel item's link to its demo: pressing it asks the scene switcher for the item's scene.
#include <string>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneSwitcher;

class SceneButton : public Component {
 public:
  std::string SceneName;
  std::string SceneLabel;  // the caption shown while the item is centred

  void Start() override;
  void Press();

 private:
  Ref<SceneSwitcher> _sceneSwitcher;
};

}  // namespace kelvaron
