/*
 * Feeds each confidence reading into a two-state machine whose transitions start a coroutine that
 * animates the warning's alpha. One timestamp serves both states: it marks the start of a low
 * period while the warning is hidden and of a good period while it is shown, with -1 for no period
 * running. The fading flag keeps a second animation from starting while one runs.
 */
#include "depth/depth_region_confidence_warnings_manager.hpp"

#include <algorithm>

#include "depth/depth_source.hpp"
#include "depth/utilities.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/canvas_group.hpp"

namespace kelvaron {

double DepthRegionConfidenceWarningsManager::Now() const {
  return GetEngine().GetTime().TimeSinceStart();
}

void DepthRegionConfidenceWarningsManager::Start() {
  // The warning may start hidden (inactive): look through every object, not only active ones.
  for (const auto& object : GetEngine().Objects())
    if (object && !object->IsDestroyed() && object->Name() == "WarningNotification")
      if (auto* group = object->GetComponent<CanvasGroup>()) {
        // An object of that name without a canvas group is passed over and the search goes on.
        _warningMessageCG = group;
        break;
      }
}

void DepthRegionConfidenceWarningsManager::UpdateState(const SceneObject* targetObject,
                                                       bool areOcclusionsEnabled) {
  if (!_warningMessageCG) return;
  _isOcclusionRenderingOn = areOcclusionsEnabled;
  if (targetObject && _isOcclusionRenderingOn && Utilities::IsObjectInCameraView(targetObject)) {
    const RectI rect = Utilities::GetScreenBoundingRectInt(*targetObject);
    UpdateOcclusionWarningState(DepthSource::GetRegionConfidence(rect));
  } else {
    FadeOut();
  }
}

void DepthRegionConfidenceWarningsManager::UpdateOcclusionWarningState(float c) {
  // Must come before the threshold test, because -1 would otherwise count as very low confidence.
  if (c == -1.0f) {
    FadeOut();
    return;
  }
  const double now = Now();
  if (c <= _failingConfidence) {
    if (_state == OcclusionState::SHOW_MOVE_OBJECT) {
      if (_isOcclusionRenderingOn) _lastConfidenceValueTimestamp = -1;  // a good period ends
      return;
    }
    if (!_isOcclusionRenderingOn) return;
    // The first low reading only starts the clock. With low readings from 10 s on, 15.0 s is not
    // yet enough and the first reading after it shows the warning.
    if (_lastConfidenceValueTimestamp == -1) {
      _lastConfidenceValueTimestamp = now;
    } else if (now - _lastConfidenceValueTimestamp > _showMoveObjectMessageTimer) {
      _state = OcclusionState::SHOW_MOVE_OBJECT;
      // Cleared because the field measures the good period from here on.
      _lastConfidenceValueTimestamp = -1;
      FadeIn();
    }
    return;
  }
  if (_state == OcclusionState::SHOW_MOVE_OBJECT && _isOcclusionRenderingOn) {
    if (_lastConfidenceValueTimestamp == -1)
      _lastConfidenceValueTimestamp = now;
    else if (now - _lastConfidenceValueTimestamp > _dismissMoveObjectMessageTimer)
      FadeOut();
  } else if (_state == OcclusionState::NONE) {
    _lastConfidenceValueTimestamp = -1;  // a good reading ends a low period
  }
}

void DepthRegionConfidenceWarningsManager::FadeOut() {
  // While hidden, a request to hide still breaks a low-confidence period.
  if (_state == OcclusionState::NONE) _lastConfidenceValueTimestamp = -1;
  CanvasGroup* group = _warningMessageCG.Get();
  // The state changes only when the fade is accepted. A refused request leaves the warning marked
  // as shown, and a later call can try again.
  if (!group || _isFading || group->Alpha != 1.0f) return;
  _state = OcclusionState::NONE;
  _lastConfidenceValueTimestamp = -1;
  StartSequence(FadeCanvasGroup(_warningMessageCG, group->Alpha, 0.0f), "FadeCanvasGroup");
}

void DepthRegionConfidenceWarningsManager::FadeIn() {
  CanvasGroup* group = _warningMessageCG.Get();
  // May refuse although the caller has already set the shown state; the loop in FadeCanvasGroup
  // makes up for that when a fade-out is what blocked it.
  if (!group || _isFading || group->Alpha != 0.0f) return;
  StartSequence(FadeCanvasGroup(_warningMessageCG, group->Alpha, 1.0f), "FadeCanvasGroup");
}

Sequence DepthRegionConfidenceWarningsManager::FadeCanvasGroup(Ref<CanvasGroup> cg, float start,
                                                               float end) {
  _isFading = true;
  while (true) {
    const double t0 = Now();
    while (true) {
      // Looked up again after each wait, since the group can be destroyed between frames.
      CanvasGroup* group = cg.Get();
      if (!group) {
        _isFading = false;
        co_return;
      }
      const float t = std::clamp(static_cast<float>((Now() - t0) / _fadeTime), 0.0f, 1.0f);
      // 0.1 s into a 0.25 s fade-out, t is 0.4 and alpha is 0.6.
      group->Alpha = start + (end - start) * t;
      if (t >= 1.0f) {
        // FadeIn and FadeOut compare alpha exactly with 0 and 1, so the end value has to be exact.
        group->Alpha = end;
        break;
      }
      co_await EndOfFrame{};
    }
    // A fade-in asked for while this fade-out ran was dropped, but the state says shown: carry it
    // out now rather than leave the warning hidden for good.
    if (!(end == 0.0f && _state == OcclusionState::SHOW_MOVE_OBJECT)) break;
    start = 0.0f;
    end = 1.0f;
  }
  _isFading = false;
}

KELVARON_REGISTER_CLASS(DepthRegionConfidenceWarningsManager, [](auto&) {})

}  // namespace kelvaron
