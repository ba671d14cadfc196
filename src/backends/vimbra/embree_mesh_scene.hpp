#pragma once
// Triangle meshes in an Embree scene, for ray casts against scanned rooms of 10^5..10^6
// triangles, and primitives of any shape whose intersection the caller computes. Owns the Embree
// scene (the device is shared by every scene of the process) and one geometry per added mesh (in
// world space) or set of primitives. Commit() once after adding; Intersect is then safe from any
// number of threads. Built geometries are not changed afterwards.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.hpp"

namespace kelvaron::vimbra {

class EmbreeMeshScene {
 public:
  struct Hit {
    int mesh = -1;      // index of the mesh in the order added
    int triangle = -1;  // index of the triangle within it
    float t = 0.0f;     // along the unit ray
    Vec2 uv{0.0f};      // barycentric: point = (1 - u - v) * a + u * b + v * c
  };

  EmbreeMeshScene();
  ~EmbreeMeshScene();
  EmbreeMeshScene(const EmbreeMeshScene&) = delete;
  EmbreeMeshScene& operator=(const EmbreeMeshScene&) = delete;

  // World-space vertices and triangles; returns the mesh's index. Before Commit() only.
  int AddMesh(const std::vector<Vec3>& vertices, const std::vector<std::array<int, 3>>& triangles);
  // Primitives that the caller intersects itself, Embree's hierarchy finding the candidates:
  // primitive i lies within lo[i]..hi[i], and intersect(user, i, origin, dir) gives the distance
  // to it along the unit ray, or infinity. `user` must outlive the scene. Their hits report the
  // returned index as `mesh` and the primitive as `triangle`. Before Commit() only.
  using Intersector = float (*)(const void* user, int primitive, const Vec3& origin,
                                const Vec3& dir);
  int AddPrimitives(const std::vector<Vec3>& lo, const std::vector<Vec3>& hi, const void* user,
                    Intersector intersect);
  void Commit();
  bool Empty() const { return _meshes == 0; }

  // The nearest triangle along origin + t * dir (dir unit) for t in (tNear, tFar); false if none.
  bool Intersect(const Vec3& origin, const Vec3& dir, float tNear, float tFar, Hit& hit) const;
  // The same for up to kPacket rays from one origin, traced together (coherent rays, such as
  // neighbouring pixels, share most of the hierarchy's work); hits[i].mesh is -1 for a miss.
  static constexpr int kPacket = 16;
  void Intersect(const Vec3& origin, const Vec3* dirs, int count, float tNear, float tFar,
                 Hit* hits) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
  int _meshes = 0;
};

}  // namespace kelvaron::vimbra
