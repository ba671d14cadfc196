#pragma once
// The AR session as a scene component: while it is enabled (and its object active) the engine's
// AR session runs; disabling it pauses the session, enabling it resumes it. Recording and
// playback are asked of the session through it. Without an AR session in the engine it does
// nothing, and Session() is null.
#include "engine/component.hpp"

namespace kelvaron {

class IArSession;

class ArSessionComponent : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

  IArSession* Session() const;
};

}  // namespace kelvaron
