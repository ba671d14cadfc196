/*
 * Casts a ray from the eye through the point and measures the point's distance to the tangent
 * plane where it hits.
 */
#include "evaluation/surface_offset.hpp"

#include <cmath>

namespace kelvaron::evaluation {

SurfaceOffset OffTrueSurface(const vimbra::WorldTracer& tracer, const Vec3& eye, const Vec3& point) {
  SurfaceOffset o;
  const Vec3 along = point - eye;
  // Written negated so that a NaN length returns early too.
  if (!(glm::length(along) > 1e-6f)) return o;
  o.truth = tracer.Cast(eye, along);
  if (o.truth.hit) o.alongNormal = std::abs(glm::dot(point - o.truth.point, o.truth.normal));
  return o;
}

}  // namespace kelvaron::evaluation
