#pragma once
// The desktop runtime's trackables: detected planes, feature points and anchors. Plain records
// behind the platform interfaces; the plane detector and the runtime fill them in.
#include <cstdint>
#include <vector>

#include "platform/ar/ar_trackables.hpp"

namespace kelvaron::vimbra {

// Tracking as the session sees it, shared by every trackable of one runtime.
struct SessionTracking {
  bool tracking = true;
};

// Anchors attached to a trackable.
class AnchorList {
 public:
  void Add(const IArAnchor* anchor) { anchors_.push_back(anchor); }
  void CopyTo(std::vector<const IArAnchor*>& out) const { out = anchors_; }

 private:
  std::vector<const IArAnchor*> anchors_;
};

class VimbraPlane final : public IArDetectedPlane {
 public:
  VimbraPlane(const SessionTracking* session, int id) : session_(session), id_(id) {}

  TrackingState GetTrackingState() const override {
    if (subsumedBy_ || stopped) return TrackingState::Stopped;
    return session_->tracking ? TrackingState::Tracking : TrackingState::Paused;
  }
  void GetAllAnchors(std::vector<const IArAnchor*>& anchors) const override {
    this->anchors.CopyTo(anchors);
  }
  Pose CenterPose() const override { return centerPose; }
  float ExtentX() const override { return extent.x; }
  float ExtentZ() const override { return extent.y; }
  DetectedPlaneType PlaneType() const override { return type; }
  const IArDetectedPlane* SubsumedBy() const override { return subsumedBy_; }
  void GetBoundaryPolygon(std::vector<Vec3>& polygon) const override { polygon = boundary; }

  int Id() const { return id_; }
  void SetSubsumedBy(const VimbraPlane* plane) { subsumedBy_ = plane; }

  // Filled in by the detector.
  Pose centerPose;
  Vec2 extent{0.0f};
  DetectedPlaneType type = DetectedPlaneType::HorizontalUpwardFacing;
  std::vector<Vec3> boundary;
  std::uint64_t createdInFrame = 0;
  std::uint64_t updatedInFrame = 0;
  AnchorList anchors;
  // Left behind when the world changed (playback started or ended): no longer tracked.
  bool stopped = false;

 private:
  const SessionTracking* session_;
  int id_;
  const VimbraPlane* subsumedBy_ = nullptr;
};

class VimbraFeaturePoint final : public IArFeaturePoint {
 public:
  VimbraFeaturePoint(const SessionTracking* session, const Pose& pose)
      : session_(session), pose_(pose) {}
  TrackingState GetTrackingState() const override {
    return session_->tracking ? TrackingState::Tracking : TrackingState::Paused;
  }
  void GetAllAnchors(std::vector<const IArAnchor*>& anchors) const override {
    this->anchors.CopyTo(anchors);
  }
  Pose GetPose() const override { return pose_; }

  AnchorList anchors;

 private:
  const SessionTracking* session_;
  Pose pose_;
};

// The world stands still, so an anchor keeps the pose it was made with.
class VimbraAnchor final : public IArAnchor {
 public:
  VimbraAnchor(const SessionTracking* session, const IArTrackable* trackable, const Pose& pose)
      : session_(session), trackable_(trackable), pose_(pose) {}
  Pose GetPose() const override { return pose_; }
  TrackingState GetTrackingState() const override {
    if (stopped) return TrackingState::Stopped;
    return session_->tracking ? TrackingState::Tracking : TrackingState::Paused;
  }
  const IArTrackable* Trackable() const override { return trackable_; }
  bool stopped = false;  // its world was left behind

 private:
  const SessionTracking* session_;
  const IArTrackable* trackable_;
  Pose pose_;
};

}  // namespace kelvaron::vimbra
