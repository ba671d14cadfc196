/*
 * Polls the AR session and keeps the icon in step with it. While the session tracks, each Update
 * recounts the tracked planes and picks the sprite; with at least one plane it also starts the
 * delayed hide. ShowMe undoes that hide.
 */
#include "ui/plane_detection_icon.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/ui/image.hpp"
#include "platform/ar/ar_session.hpp"
#include "shared/vimbra_plane_util.hpp"

namespace kelvaron {

int PlaneDetectionIcon::QueryDetectedPlanes() {
  VimbraPlaneUtil* planes = VimbraPlaneUtil::Instance();
  // Without a plane service the count is zero, which shows the "no plane" sprite.
  if (!planes) return 0;
  int tracked = 0;
  for (const IArDetectedPlane* plane : planes->GetPlanes(VimbraPlaneUtil::VimbraPlaneUtilQuery::All))
    if (plane->GetTrackingState() == TrackingState::Tracking) ++tracked;
  return tracked;
}

void PlaneDetectionIcon::Update() {
  auto* session = GetEngine().Service<IArSession>();
  // While tracking is lost, the last sprite and count stay as they are.
  if (!session || !IsTracking(session->Status())) return;
  _detectedPlanes = QueryDetectedPlanes();
  Image* image = GetComponent<Image>();
  if (_detectedPlanes == 0) {
    if (image) image->Sprite = NoPlaneDetectedImage;
    return;
  }
  if (image) image->Sprite = PlaneDetectedImage;
  StartSequence(HideAfterDelay(), "HideAfterDelay");
}

Sequence PlaneDetectionIcon::HideAfterDelay() {
  co_await Seconds{3};
  // Only the image is disabled, not this component, so ShowMe needs just to enable the image
  // again.
  if (Image* image = GetComponent<Image>()) image->SetEnabled(false);
}

void PlaneDetectionIcon::ShowMe() {
  GetTransform().SetLocalScale(Vec3(1.0f));
  if (Image* image = GetComponent<Image>()) {
    image->Sprite = NoPlaneDetectedImage;
    image->SetEnabled(true);
  }
}

KELVARON_REGISTER_CLASS(PlaneDetectionIcon, [](auto& c) {
  c.Field("PlaneDetectedImage", &PlaneDetectionIcon::PlaneDetectedImage);
  c.Field("NoPlaneDetectedImage", &PlaneDetectionIcon::NoPlaneDetectedImage);
  c.Method("ShowMe", &PlaneDetectionIcon::ShowMe);
})

}  // namespace kelvaron
