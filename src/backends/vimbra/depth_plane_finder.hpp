#pragma once
// Plane detection without a world: finds the horizontal and vertical flat parts of raw depth
// images (a dataset's, whose world is not known) and hands what each image measured of them to a
// PlaneDetector, which grows and merges planes as it does for simulated worlds. Each image's
// points are back-projected into the world with the image's sensor pose; surface normals come
// from neighbouring points; points that agree with a plane found before (within 3 cm and 25
// degrees) join it, and the rest are grouped by height (horizontal) or by facing and offset
// (vertical) into new planes once enough points agree. Holes and depth edges are skipped.
#include <cstdint>
#include <vector>

#include "backends/vimbra/plane_detector.hpp"
#include "backends/vimbra/sensor_images.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron::vimbra {

class DepthPlaneFinder {
 public:
  static constexpr int kMaxPlanes = 32;

  explicit DepthPlaneFinder(PlaneDetector& detector) : _detector(detector) {}

  void Observe(const DepthImage16& raw, const CameraIntrinsics& depthIntrinsics,
               const Pose& sensorPose, std::uint64_t frameIndex);
  int PlanesFound() const { return int(_faces.size()); }

 private:
  struct Face {
    Vec3 normal{0, 1, 0};  // unit, towards where it was seen from
    float offset = 0.0f;   // dot(normal, point) on the plane
    int surface = -1;
  };
  int AddFace(const std::vector<Vec3>& points, Vec3 normal);

  PlaneDetector& _detector;
  std::vector<Face> _faces;
};

}  // namespace kelvaron::vimbra
