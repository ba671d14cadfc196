#pragma once
// What the camera sees of a surface: the material's albedo at the hit (colour, procedural
// pattern, texture) and its lighting (ambient, diffuse and a highlight from each light).
#include "backends/vimbra/world.hpp"
#include "backends/vimbra/world_tracer.hpp"

namespace kelvaron::vimbra {

inline float Luminance(const Vec3& c) {
  return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

// Linear albedo at the hit. `footprint` is the size of one pixel on the surface in metres:
// pattern detail finer than that fades into its average instead of aliasing.
Vec3 SurfaceAlbedo(const SurfaceMaterial& material, const RayHit& hit, float footprint);

// Linear radiance from the hit towards the viewer (`toViewer` unit).
Vec3 ShadeSurface(const World& world, const SurfaceMaterial& material, const RayHit& hit,
                  const Vec3& albedo, const Vec3& toViewer);

}  // namespace kelvaron::vimbra
