#pragma once
// Removes an object when its scene was loaded into the app as a demo (the base scene then stays
// the active one); such objects exist only when their scene is opened on its own.
#include "engine/component.hpp"

namespace kelvaron {

class DestroyInDemoScene : public Component {
 public:
  void OnCreate() override;
};

}  // namespace kelvaron
