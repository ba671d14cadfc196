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
  void Add(const IArAnchor* anchor) { _anchors.push_back(anchor); }
  void CopyTo(std::vector<const IArAnchor*>& out) const { out = _anchors; }

 private:
  std::vector<const IArAnchor*> _anchors;
};

class VimbraPlane final : public IArDetectedPlane {
 public:
  VimbraPlane(const SessionTracking* session, int id) : _session(session), _id(id) {}

  TrackingState GetTrackingState() const override {
    if (_subsumedBy || stopped) return TrackingState::Stopped;
    return _session->tracking ? TrackingState::Tracking : TrackingState::Paused;
  }
  void GetAllAnchors(std::vector<const IArAnchor*>& anchors) const override {
    this->anchors.CopyTo(anchors);
  }
  Pose CenterPose() const override { return centerPose; }
  float ExtentX() const override { return extent.x; }
  float ExtentZ() const override { return extent.y; }
  DetectedPlaneType PlaneType() const override { return type; }
  const IArDetectedPlane* SubsumedBy() const override { return _subsumedBy; }
  void GetBoundaryPolygon(std::vector<Vec3>& polygon) const override { polygon = boundary; }

  int Id() const { return _id; }
  void SetSubsumedBy(const VimbraPlane* plane) { _subsumedBy = plane; }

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
  const SessionTracking* _session;
  int _id;
  const VimbraPlane* _subsumedBy = nullptr;
};

class VimbraFeaturePoint final : public IArFeaturePoint {
 public:
  VimbraFeaturePoint(const SessionTracking* session, const Pose& pose)
      : _session(session), _pose(pose) {}
  TrackingState GetTrackingState() const override {
    return _session->tracking ? TrackingState::Tracking : TrackingState::Paused;
  }
  void GetAllAnchors(std::vector<const IArAnchor*>& anchors) const override {
    this->anchors.CopyTo(anchors);
  }
  Pose GetPose() const override { return _pose; }

  AnchorList anchors;

 private:
  const SessionTracking* _session;
  Pose _pose;
};

// The world stands still, so an anchor keeps the pose it was made with.
class VimbraAnchor final : public IArAnchor {
 public:
  VimbraAnchor(const SessionTracking* session, const IArTrackable* trackable, const Pose& pose)
      : _session(session), _trackable(trackable), _pose(pose) {}
  Pose GetPose() const override { return _pose; }
  TrackingState GetTrackingState() const override {
    if (stopped) return TrackingState::Stopped;
    return _session->tracking ? TrackingState::Tracking : TrackingState::Paused;
  }
  const IArTrackable* Trackable() const override { return _trackable; }
  bool stopped = false;  // its world was left behind

 private:
  const SessionTracking* _session;
  const IArTrackable* _trackable;
  Pose _pose;
};

}  // namespace kelvaron::vimbra
