#pragma once
// The judges of what demos build on a frame's depth, by family (judge_catalog.cpp names which
// demo each one stands for, with its bounds):
// - depth pixels against the true surface along their ray (depth map, fog, blur, focus, point
//   cloud, measuring, occlusion, placement, water, surface normals for paint and relighting);
// - meshes built on a grid of depth pixels (collider, screen-space meshes);
// - rays that travel through the depth (laser bounces, falling snow, a walker's feet).
// Bounds are given per sensor profile by the catalog; every error sample is in millimetres.
#include <memory>

#include "evaluation/frame_judge.hpp"

namespace kelvaron::evaluation {

// Per-pixel depth error along the viewing axis: coverage, median and 95th percentile, and the
// share within `relative` of the true depth.
struct DepthErrorBounds {
  Bound coverage, median, p95, withinRelative;
  double relative = 0.05;
};
std::unique_ptr<FrameJudge> MakeDepthErrorJudge(DepthErrorBounds bounds);

// Raw depth points the point cloud keeps (confidence at least half) against the true surface.
struct PointCloudBounds {
  Bound within2cm, median;
};
std::unique_ptr<FrameJudge> MakePointCloudJudge(PointCloudBounds bounds);

// Distances between pairs of depth points a third of the image apart against the true ones.
struct MeasureBounds {
  Bound median, within5cm;
};
std::unique_ptr<FrameJudge> MakeMeasureJudge(MeasureBounds bounds);

// The focus distance read at the centre of the view against the true depth there.
struct FocusBounds {
  Bound median, worst, found;
};
std::unique_ptr<FrameJudge> MakeFocusJudge(FocusBounds bounds);

// Virtual surfaces at 0.75, 1.5, 2.25 and 3 m in front of every pixel: hidden where the real
// surface is nearer, shown where not.
struct OcclusionBounds {
  Bound hidden, shown;
};
std::unique_ptr<FrameJudge> MakeOcclusionJudge(OcclusionBounds bounds);

// Virtual points 5 cm behind and 5 cm in front of the true surface: sunk and clear as depth says.
struct SinkBounds {
  Bound sunk, clear;
};
std::unique_ptr<FrameJudge> MakeSinkJudge(SinkBounds bounds);

// Pixels under a water level 0.4 m above the lowest true surface in view, as depth says.
struct WaterBounds {
  Bound agree;
};
std::unique_ptr<FrameJudge> MakeWaterJudge(WaterBounds bounds);

// Surface normals from neighbouring depth points against the true normals, and the points'
// distance from the true surface (paint, splats, relighting).
struct NormalBounds {
  Bound within2cm, medianAngle, within20deg;
};
std::unique_ptr<FrameJudge> MakeNormalJudge(NormalBounds bounds);

// A mesh over every `step`-th depth pixel: its triangles' centres off the true surface seen through
// them (surface_offset.hpp).
struct MeshBounds {
  Bound median, within5cm;
  int step = 4;
};
std::unique_ptr<FrameJudge> MakeMeshJudge(MeshBounds bounds);

// A laser from the sensor marched through the depth, bounced off the normal depth gives: both
// bounce points off the true surface seen through them.
struct LaserBounds {
  Bound first2cm, second5cm;
};
std::unique_ptr<FrameJudge> MakeLaserJudge(LaserBounds bounds);

// Flakes falling straight down onto visible upward surfaces, settling where they pass behind
// the depth: their distance to the true surface.
struct SnowBounds {
  Bound onSurface, median;
};
std::unique_ptr<FrameJudge> MakeSnowJudge(SnowBounds bounds);

// A walker's feet on depth points of walkable surfaces: height above or below the true surface.
struct FeetBounds {
  Bound median, within3cm;
};
std::unique_ptr<FrameJudge> MakeFeetJudge(FeetBounds bounds);

}  // namespace kelvaron::evaluation
