#pragma once
// A frame's depth image as the demos read it, beside the truth: every depth pixel back-projected
// with the frame's reported sensor pose and depth intrinsics (as the depth hub does), the true
// surface along the same pixel's ray, and the projection of world points into the depth image.
// A pixel without depth (0 mm) has no point; a pixel whose ray meets no surface has no truth.
// Raw depth is seen from the pose it was taken at (it arrives at its own rate).
#include <cstdint>
#include <memory>
#include <optional>

#include "backends/vimbra/vimbra_frame.hpp"
#include "evaluation/frame_judge.hpp"

namespace kelvaron::evaluation {

class DepthView {
 public:
  // A view of the frame's smoothed depth, or (raw = true) of its raw depth and confidence; Ok()
  // is false when the frame has no such image.
  explicit DepthView(const JudgedFrame& frame, bool raw = false);
  bool Ok() const { return _width > 0; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  const Pose& SensorPose() const { return _pose; }

  // Metres at a pixel, 0 for none (outside the image too).
  float Metres(int x, int y) const;
  // Raw depth's confidence (0..255), 0 for smoothed depth.
  int Confidence(int x, int y) const;
  // The depth pixel back-projected to the world, or none without depth.
  std::optional<Vec3> Point(int x, int y) const;
  // The surface normal that depth gives at a pixel (from the points 2 pixels to each side),
  // facing the sensor; none near holes and the image's border.
  std::optional<Vec3> Normal(int x, int y) const;
  // The true surface along the pixel's ray (a fresh trace; cache what you reuse).
  vimbra::SurfaceSample Truth(int x, int y) const;
  // The depth pixel a world point falls on and its depth along the sensor's axis (z > 0), or none
  // when it is behind the sensor or outside the image.
  struct Projected {
    int x, y;
    float depth;
  };
  std::optional<Projected> Project(const Vec3& world) const;

 private:
  const vimbra::VimbraFrame& _frame;
  const vimbra::WorldTracer& _tracer;
  bool raw_pose_ = false;
  std::shared_ptr<const vimbra::DepthImage16> _smooth;
  std::shared_ptr<const vimbra::RawDepthImages> _raw;
  const vimbra::DepthImage16* _depth = nullptr;
  CameraIntrinsics _k;
  Pose _pose;
  int _width = 0, _height = 0;
};

}  // namespace kelvaron::evaluation
