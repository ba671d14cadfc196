/*
 * Builds a ray-castable scene from triangle meshes and answers nearest-hit queries on it. Each
 * mesh is copied into buffers that Embree allocates and is attached under its running index, so
 * the geometry ID of a hit is already the caller's mesh index. Meshes are added first, then Commit
 * builds the scene, then Intersect may run, because attached geometry reaches the queries only
 * through a scene commit.
 */
#include "backends/vimbra/embree_mesh_scene.hpp"

#include <embree3/rtcore.h>

#include <array>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace kelvaron::vimbra {
namespace {

// One device for the process: a device owns worker threads for scene builds, which many small
// scenes (one per runtime, tests make hundreds) should not each start.
RTCDevice SharedDevice() {
  // The static is initialised once even if several threads arrive together; if creation throws,
  // the next call tries again. With threads=0 Embree picks the thread count itself.
  static RTCDevice device = [] {
    RTCDevice d = rtcNewDevice("threads=0");
    if (!d) throw std::runtime_error("cannot create an Embree device");
    return d;
  }();
  return device;
}

}  // namespace

struct EmbreeMeshScene::Impl {
  RTCScene scene = nullptr;
};

EmbreeMeshScene::EmbreeMeshScene() : impl_(std::make_unique<Impl>()) {
  impl_->scene = rtcNewScene(SharedDevice());
  // Robust traversal: rays through shared edges and vertices of a scan never slip between the
  // triangles.
  rtcSetSceneFlags(impl_->scene, RTC_SCENE_FLAG_ROBUST);
  rtcSetSceneBuildQuality(impl_->scene, RTC_BUILD_QUALITY_HIGH);
}

EmbreeMeshScene::~EmbreeMeshScene() {
  if (impl_->scene) rtcReleaseScene(impl_->scene);
}

int EmbreeMeshScene::AddMesh(const std::vector<Vec3>& vertices,
                             const std::vector<std::array<int, 3>>& triangles) {
  RTCGeometry geometry = rtcNewGeometry(SharedDevice(), RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                        RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                        vertices.size()));
  // Relies on Vec3 being three packed floats, matching the stride given for the buffer.
  std::memcpy(v, vertices.data(), vertices.size() * sizeof(Vec3));
  auto* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0,
                                                           RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                           triangles.size()));
  for (std::size_t i = 0; i < triangles.size(); ++i)
    for (int k = 0; k < 3; ++k) t[i * 3 + std::size_t(k)] = unsigned(triangles[i][std::size_t(k)]);
  rtcCommitGeometry(geometry);
  rtcAttachGeometryByID(impl_->scene, geometry, unsigned(meshes_));
  // The scene took its own reference when the geometry was attached, so dropping this one leaves
  // the scene as owner.
  rtcReleaseGeometry(geometry);
  return meshes_++;
}

void EmbreeMeshScene::Commit() {
  rtcCommitScene(impl_->scene);
}

bool EmbreeMeshScene::Intersect(const Vec3& origin, const Vec3& dir, float tNear, float tFar,
                                Hit& hit) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit rh;
  rh.ray.org_x = origin.x;
  rh.ray.org_y = origin.y;
  rh.ray.org_z = origin.z;
  rh.ray.dir_x = dir.x;
  rh.ray.dir_y = dir.y;
  rh.ray.dir_z = dir.z;
  rh.ray.tnear = tNear;
  rh.ray.tfar = tFar;
  rh.ray.time = 0.0f;
  rh.ray.mask = ~0u;
  rh.ray.id = 0;
  rh.ray.flags = 0;
  // Embree writes geomID only on a hit, so this preset is what makes a miss recognisable below;
  // hit then stays untouched.
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(impl_->scene, &context, &rh);
  if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  hit.mesh = int(rh.hit.geomID);
  hit.triangle = int(rh.hit.primID);
  // On a hit Embree shortens tfar to the hit's distance, counted in lengths of dir.
  hit.t = rh.ray.tfar;
  hit.uv = Vec2(rh.hit.u, rh.hit.v);
  return true;
}

}  // namespace kelvaron::vimbra
