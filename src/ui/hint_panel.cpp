/*
 * Runs a show and hide cycle on one countdown timer and writes the resulting alpha to the panel's
 * image and text. Update first checks the laser found in Start and, while it is in use, holds the
 * cycle in the hidden state. Otherwise an expired timer sets the next state, and the following
 * frame adopts it and reloads the timer.
 */
#include "ui/hint_panel.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace kelvaron {

void HintPanel::Start() {
  for (Component* c : GetEngine().Components())
    if (c && dynamic_cast<LaserBeamState*>(c)) {
      _laserBeam = c;
      break;
    }
  if (!_laserBeam)
    Log::Error("HintPanel needs a laser beam in its scene; the hint runs as if it were idle");
  if (SceneObject* panel = Panel.Get()) {
    _panelImage = panel->GetComponent<Image>();
    _panelText = panel->GetComponentInChildren<Text>(true);
  }
  SetPanelAlpha(1);
}

bool HintPanel::LaserActive() const {
  Component* c = _laserBeam.Get();
  auto* laser = c ? dynamic_cast<LaserBeamState*>(c) : nullptr;
  return laser && laser->HasLaserBeenTriggered();
}

float HintPanel::PanelAlpha() const {
  if (Image* image = _panelImage.Get()) return image->Color.a;
  if (Text* text = _panelText.Get()) return text->Color.a;
  return 0;
}

void HintPanel::SetPanelAlpha(float alpha) {
  if (Image* image = _panelImage.Get()) image->Color.a = alpha;
  if (Text* text = _panelText.Get()) text->Color.a = alpha;
}

void HintPanel::Update() {
  if (LaserActive()) {
    _stopShowing = true;
    SetPanelAlpha(0);
    _currentState = _nextState = HintState::Hide;
    // One second less than the full wait, so the fade-out counts as done when the laser goes idle:
    // 1 - (10 - 9) = 0.
    _hintTimer = 9;
    return;
  }
  _stopShowing = false;
  // Stopped at exactly 0, which the equality tests below rely on.
  _hintTimer = std::max(0.0f, _hintTimer - GetEngine().GetTime().DeltaTime());
  if (_currentState != _nextState) {
    _hintTimer = _nextState == HintState::Show ? _showHintTimeS : _waitTimeS;
    _currentState = _nextState;
  }
  if (_currentState == HintState::Hide) {
    // With 9.6 s left, alpha is 1 - 0.4 = 0.6.
    SetPanelAlpha(1 - std::clamp(_waitTimeS - _hintTimer, 0.0f, 1.0f));
    if (_hintTimer == 0) _nextState = HintState::Show;
  } else {
    // The first hint starts with 4 s left, so 5 - 4 = 1 and it is opaque at once; a later one with
    // 4.7 s left has alpha 0.3.
    SetPanelAlpha(std::clamp(_showHintTimeS - _hintTimer, 0.0f, 1.0f));
    if (_hintTimer == 0) _nextState = HintState::Hide;
  }
}

KELVARON_REGISTER_CLASS(HintPanel, [](auto& c) { c.Field("Panel", &HintPanel::Panel); })

}  // namespace kelvaron
