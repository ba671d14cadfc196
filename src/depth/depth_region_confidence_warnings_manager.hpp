#pragma once
// Warns the user to move a placed object when the depth under it cannot be trusted: while occlusion
// is on and the object is in view, the depth confidence of its screen rectangle is watched; after
// more than 5 s of confidence at or below 0.06 the warning (the canvas group of the object named
// "WarningNotification", found on start) fades in, and after more than 0.5 s of good confidence it
// fades out. The object leaving the view, occlusion off, or no confidence value (-1) hide it at once.
//
// The caller (the object viewer) calls UpdateState every frame. Fades take 0.25 s and run as a
// timed sequence of this component; a fade that is asked for while another runs is carried out
// when that one ends, so the warning never stays hidden while its state says shown. Any break in a
// low-confidence period (a good reading, the object out of view, occlusion off) starts it afresh.
// Without the warning object, UpdateState does nothing.
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class CanvasGroup;
class SceneObject;

enum class OcclusionState { NONE = 0, SHOW_MOVE_OBJECT = 1 };

class DepthRegionConfidenceWarningsManager : public Component {
 public:
  static constexpr float _failingConfidence = 0.06f;
  static constexpr float _showMoveObjectMessageTimer = 5.0f;
  static constexpr float _dismissMoveObjectMessageTimer = 0.5f;

  void Start() override;
  void UpdateState(const SceneObject* targetObject, bool areOcclusionsEnabled);

  OcclusionState State() const { return _state; }
  bool IsFading() const { return _isFading; }
  CanvasGroup* WarningGroup() const { return _warningMessageCG.Get(); }

 private:
  void UpdateOcclusionWarningState(float depthRegionConfidence);
  void FadeIn();
  void FadeOut();
  Sequence FadeCanvasGroup(Ref<CanvasGroup> cg, float start, float end);
  double Now() const;

  Ref<CanvasGroup> _warningMessageCG;
  bool _isFading = false;
  float _fadeTime = 0.25f;
  OcclusionState _state = OcclusionState::NONE;
  double _lastConfidenceValueTimestamp = -1.0;
  bool _isOcclusionRenderingOn = true;
};

}  // namespace kelvaron
