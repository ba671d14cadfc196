#include "platform/ar/ar_anchor_object.hpp"

#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "platform/ar/ar_trackables.hpp"

namespace kelvaron {

void ArAnchorObject::SetAnchor(const IArAnchor* anchor) {
  anchor_ = anchor;
  Follow();
}

void ArAnchorObject::LateUpdate() {
  Follow();
}

void ArAnchorObject::Follow() {
  if (!anchor_ || anchor_->GetTrackingState() != TrackingState::Tracking) return;
  const Pose pose = anchor_->GetPose();
  GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
}

KELVARON_REGISTER_CLASS(ArAnchorObject, [](auto&) {})

}  // namespace kelvaron
