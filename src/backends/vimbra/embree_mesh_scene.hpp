#pragma once
// Triangle meshes in an Embree scene, for ray casts against scanned rooms of 10^5..10^6
// triangles. Owns the Embree scene (the device is shared by every scene of the process) and one
// triangle geometry per added mesh, in world space. Commit() once after adding; Intersect is
// then safe from any number of threads. Built meshes are not changed afterwards.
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
  void Commit();
  bool Empty() const { return meshes_ == 0; }

  // The nearest triangle along origin + t * dir (dir unit) for t in (tNear, tFar); false if none.
  bool Intersect(const Vec3& origin, const Vec3& dir, float tNear, float tFar, Hit& hit) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int meshes_ = 0;
};

}  // namespace kelvaron::vimbra
