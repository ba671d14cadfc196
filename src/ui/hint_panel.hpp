#pragma once
// The laser demo's hint: shown for five seconds (fading in over the first), hidden for ten (fading
// out over the first), in turn; fully visible for the first four seconds; hidden while the laser is
// in use, and for nine seconds after it goes idle.
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "shared/laser_beam_state.hpp"

namespace kelvaron {

class Image;
class SceneObject;
class Text;

enum class HintState { Show = 0, Hide = 1 };

class HintPanel : public Component {
 public:
  Ref<SceneObject> Panel;

  void Start() override;
  void Update() override;

  float PanelAlpha() const;
  HintState CurrentState() const { return _currentState; }

 private:
  static constexpr float _waitTimeS = 10.0f;
  static constexpr float _showHintTimeS = 5.0f;

  void SetPanelAlpha(float alpha);
  bool LaserActive() const;

  Ref<Image> _panelImage;
  Ref<Text> _panelText;
  float _hintTimer = 4.0f;
  Ref<Component> _laserBeam;
  HintState _currentState = HintState::Show;
  HintState _nextState = HintState::Show;
  bool _stopShowing = false;
};

}  // namespace kelvaron
