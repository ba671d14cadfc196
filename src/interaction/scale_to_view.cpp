/*
 * Turns a measured distance into a factor and sets the local scale to BaseScale times that factor,
 * so repeated measuring never compounds. Start measures once; Update measures again while the
 * first result is still missing and the wait has not run out, or on every frame when Continuous is
 * set.
 */
#include "interaction/scale_to_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/scene_object.hpp"
#include "depth/view_measure.hpp"

namespace kelvaron {

float ScaleToView::ScaleFor(float distanceM) const {
  if (!(distanceM > 0.0f) || !(AuthoredDistanceM > 0.0f)) return 1.0f;
  const float s = std::clamp(distanceM / AuthoredDistanceM, MinScale, MaxScale);
  // With the defaults, 0.6 m gives 0.4 and is used, 1.8 m gives 1.2 and becomes 1, and 3 m gives
  // 2, clamped to 1.5.
  return std::abs(s - 1.0f) <= KeepTolerance ? 1.0f : s;
}

void ScaleToView::Start() {
  if (BaseScale == Vec3(0.0f)) BaseScale = GetTransform().LocalScale();
  _startedAt = GetEngine().GetTime().TimeSinceStart();
  _measured = Apply();
}

void ScaleToView::Update() {
  const bool waiting =
      !_measured && GetEngine().GetTime().TimeSinceStart() - _startedAt < WaitForDepthS;
  // Apply stands first so that it runs even after a success; the second operand keeps that success
  // when a later measure fails.
  if (Continuous || waiting) _measured = Apply() || _measured;
}

bool ScaleToView::Apply() {
  const Camera* camera = Camera::Main(GetEngine());
  if (!camera) return false;
  std::optional<float> d;
  if (FromViewDepth)
    d = view_measure::MedianDepthM();
  else
    d = glm::length(GetTransform().Position() - camera->GetTransform().Position());
  if (!d) return false;
  _factor = ScaleFor(*d);
  GetTransform().SetLocalScale(BaseScale * _factor);
  return true;
}

KELVARON_REGISTER_CLASS(ScaleToView, [](auto& c) {
  c.Field("AuthoredDistanceM", &ScaleToView::AuthoredDistanceM);
  c.Field("MinScale", &ScaleToView::MinScale);
  c.Field("MaxScale", &ScaleToView::MaxScale);
  c.Field("KeepTolerance", &ScaleToView::KeepTolerance);
  c.Field("Continuous", &ScaleToView::Continuous);
  c.Field("FromViewDepth", &ScaleToView::FromViewDepth);
  c.Field("WaitForDepthS", &ScaleToView::WaitForDepthS);
  c.Field("BaseScale", &ScaleToView::BaseScale);
})

}  // namespace kelvaron
