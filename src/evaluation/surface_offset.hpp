#pragma once
// How far a point that something put on a real surface (a laser's bounce, a paint drop, a mesh
// vertex) lies off the true surface seen through it from an eye: the true surface along the ray
// from the eye through the point, and the point's distance from it along the surface's normal (as
// a marker floats before the surface or sinks into it).
#include "backends/vimbra/world_tracer.hpp"

namespace kelvaron::evaluation {

struct SurfaceOffset {
  vimbra::RayHit truth;  // hit false: the ray meets nothing (or the point is the eye)
  float alongNormal = 0;  // metres, |(point - truth.point) . truth.normal|
};

SurfaceOffset OffTrueSurface(const vimbra::WorldTracer& tracer, const Vec3& eye, const Vec3& point);

}  // namespace kelvaron::evaluation
