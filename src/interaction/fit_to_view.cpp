/*
 * Runs a single pass per start: children too near the camera are hidden, a sequence waits across
 * frames for a depth median, and one fit follows. Until that fit the content stands at its
 * authored layout. The fit moves, turns and scales the root alone, so the children keep their
 * local poses and only their active flags change. The hiding check runs again last, because it
 * depends on where the fit left the bounds.
 */
#include "interaction/fit_to_view.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "depth/view_measure.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {
namespace {

constexpr int kSettleFrames = 1;

// Uses only the horizontal part of the direction, so pitch drops out: (0, 0, 1) gives 0 degrees
// and (1, 0, 0) gives 90.
float HeadingDegrees(const Vec3& forward) {
  return std::atan2(forward.x, forward.z) * math::kRad2Deg;
}

// The distance along the camera's axis of the nearest corner of a renderer's bounds.
float NearestDepth(const Camera& camera, const Renderer& renderer) {
  const Bounds b = renderer.WorldBounds();
  const Mat4 view = camera.WorldToCameraMatrix();
  float nearest = std::numeric_limits<float>::infinity();
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of the index pick the signs: corner 5 (binary 101) is +x, -y, +z.
    const Vec3 p = b.center + Vec3(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f,
                                   corner & 4 ? 1.0f : -1.0f) * b.extents;
    nearest = std::min(nearest, math::MultiplyPoint3x4(view, p).z);  // +Z looks ahead
  }
  return nearest;
}

}  // namespace

void FitToView::Start() {
  HideAtTheCamera();
  StartSequence(FitWhenDepthArrives(), "FitWhenDepthArrives");
}

void FitToView::HideAtTheCamera() {
  const Camera* camera = Camera::Main(GetEngine());
  if (!camera) return;
  // The margin is half the near distance again: a near plane at 0.1 m hides whatever reaches
  // closer than 0.15 m. Corners behind the camera have negative depth and so fail too.
  const float nearest = camera->NearClipPlane * 1.5f;
  for (Transform* child : GetTransform().Children()) {
    const Renderer* r = child->Object().GetComponentInChildren<Renderer>(true);
    child->Object().SetActive(!r || NearestDepth(*camera, *r) >= nearest);
  }
}

Sequence FitToView::FitWhenDepthArrives() {
  // The hub's first frame is its own: reading depth before it has run once would fetch images out
  // of their turn.
  for (int i = 0; i < kSettleFrames; ++i) co_await NextFrame{};
  const double until = GetEngine().GetTime().TimeSinceStart() + WaitForDepthS;
  std::optional<float> median;
  // The median is read before the clock is checked, so even a wait of 0 tries once.
  while (!(median = view_measure::MedianDepthM()) &&
         GetEngine().GetTime().TimeSinceStart() < until)
    co_await NextFrame{};
  if (!median)
    Log::Info(GetObject().Name() + ": no depth in view after " + std::to_string(WaitForDepthS) +
              " s; the content keeps its authored size");
  Fit(median.value_or(AuthoredDistanceM));
}

bool FitToView::InViewAsLaidOut() const {
  const Camera* camera = Camera::Main(GetEngine());
  if (!camera) return true;
  int shown = 0, all = 0;
  for (Transform* child : GetTransform().Children()) {
    const Renderer* r = child->Object().GetComponentInChildren<Renderer>(true);
    if (!r) continue;
    ++all;
    const Vec3 p = camera->WorldToScreenPoint(r->WorldBounds().center);
    const float u = p.x / static_cast<float>(camera->PixelWidth());
    const float v = p.y / static_cast<float>(camera->PixelHeight());
    if (p.z > camera->NearClipPlane && u > 0.0f && u < 1.0f && v > 0.0f && v < 1.0f) ++shown;
  }
  // Half is enough: 2 of 4 passes, 2 of 5 does not. Children without a renderer don't count.
  return all == 0 || 2 * shown >= all;
}

void FitToView::Fit(float medianM) {
  _fitted = true;
  const float scale = view_measure::ScaleFor(medianM, AuthoredDistanceM, MinScale, MaxScale);
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) return;
  Transform& root = GetTransform();
  // With a tolerance of 0.35 and 3.2 m authored, medians from about 2.1 to 4.3 m keep the layout.
  if (std::abs(scale - 1.0f) > KeepScaleTolerance || !InViewAsLaidOut()) {
    // Carry the arrangement to where the camera looks: a child at x goes to
    // P + Q * s * (x - P_authored).
    const Transform& eye = camera->GetTransform();
    Vec3 centre = DepthSource::GetVertexInWorldSpaceFromScreenUV({0.5f, 0.5f}, nullptr);
    if (!math::IsFinite(centre)) centre = eye.Position() + eye.Forward() * medianM;
    const Quat turn =
        math::AngleAxis(HeadingDegrees(eye.Forward()) - AuthoredCameraYaw, Vec3(0, 1, 0));
    root.SetLocalScale(Vec3(scale));
    // Makes the authored centre land on the new one: unturned, at scale 0.5, centre (0.2, 0.8,
    // 2.5) going to (0, 0, 1) puts the root at (-0.1, -0.4, -0.25).
    root.SetPositionAndRotation(centre - math::Rotate(turn, AuthoredViewCentre * scale), turn);
    _fittedScale = scale;
  }
  HideAtTheCamera();
}

KELVARON_REGISTER_CLASS(FitToView, [](auto& c) {
  c.Field("AuthoredDistanceM", &FitToView::AuthoredDistanceM);
  c.Field("AuthoredViewCentre", &FitToView::AuthoredViewCentre);
  c.Field("AuthoredCameraYaw", &FitToView::AuthoredCameraYaw);
  c.Field("MinScale", &FitToView::MinScale);
  c.Field("MaxScale", &FitToView::MaxScale);
  c.Field("KeepScaleTolerance", &FitToView::KeepScaleTolerance);
  c.Field("WaitForDepthS", &FitToView::WaitForDepthS);
})

}  // namespace kelvaron
