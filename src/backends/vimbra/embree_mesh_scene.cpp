/*
 * Wraps an Embree scene that mixes triangle meshes with primitives intersected by a caller's
 * function. Geometries are added first, Commit builds the hierarchy over them, and the two
 * Intersect methods then trace one ray or a packet of up to 16. Meshes and primitive sets draw
 * their numbers from the same counter, which doubles as Embree's geometry ID, so a hit's geometry
 * ID is directly the index that the add call returned. For user primitives Embree calls back into
 * PrimitiveBounds during the build and PrimitiveIntersect during traversal.
 */
#include "backends/vimbra/embree_mesh_scene.hpp"

#include <embree3/rtcore.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaron::vimbra {
namespace {

// One device for the process: a device owns worker threads for scene builds, which many small
// scenes (one per runtime, tests make hundreds) should not each start.
RTCDevice SharedDevice() {
  // Initialising a local static is thread-safe, so the first scenes may be created on several
  // threads at once. If the lambda throws, the next call tries again.
  static RTCDevice device = [] {
    RTCDevice d = rtcNewDevice("threads=0");
    if (!d) throw std::runtime_error("cannot create an Embree device");
    return d;
  }();
  return device;
}

// Primitives of one user geometry: their bounds and how to intersect them.
struct Primitives {
  std::vector<Vec3> lo, hi;
  const void* user = nullptr;
  EmbreeMeshScene::Intersector intersect = nullptr;
};

void PrimitiveBounds(const RTCBoundsFunctionArguments* args) {
  const auto& p = *static_cast<const Primitives*>(args->geometryUserPtr);
  const Vec3& lo = p.lo[args->primID];
  const Vec3& hi = p.hi[args->primID];
  *args->bounds_o = {lo.x, lo.y, lo.z, 0.0f, hi.x, hi.y, hi.z, 0.0f};
}

// Embree may pass a single ray or a packet, so the rays are reached through accessors that take
// the packet size N and the lane i. The normal of the hit is not written; both Intersect methods
// do without it.
void PrimitiveIntersect(const RTCIntersectFunctionNArguments* args) {
  const auto& p = *static_cast<const Primitives*>(args->geometryUserPtr);
  RTCRayN* rays = RTCRayHitN_RayN(args->rayhit, args->N);
  RTCHitN* hits = RTCRayHitN_HitN(args->rayhit, args->N);
  for (unsigned i = 0; i < args->N; ++i) {
    // Embree marks active lanes with -1 and inactive ones with 0; the latter must be left
    // untouched.
    if (args->valid[i] != -1) continue;
    const Vec3 origin(RTCRayN_org_x(rays, args->N, i), RTCRayN_org_y(rays, args->N, i),
                      RTCRayN_org_z(rays, args->N, i));
    const Vec3 dir(RTCRayN_dir_x(rays, args->N, i), RTCRayN_dir_y(rays, args->N, i),
                   RTCRayN_dir_z(rays, args->N, i));
    const float t = p.intersect(p.user, int(args->primID), origin, dir);
    // Written as a negated "inside" test so that NaN is rejected too, along with the infinity that
    // stands for a miss.
    if (!(t > RTCRayN_tnear(rays, args->N, i) && t < RTCRayN_tfar(rays, args->N, i))) continue;
    // Shortening the ray makes later candidates beat this distance, which is how the nearest hit
    // wins.
    RTCRayN_tfar(rays, args->N, i) = t;
    RTCHitN_geomID(hits, args->N, i) = args->geomID;
    RTCHitN_primID(hits, args->N, i) = args->primID;
    RTCHitN_instID(hits, args->N, i, 0) = args->context->instID[0];
    RTCHitN_u(hits, args->N, i) = 0.0f;
    RTCHitN_v(hits, args->N, i) = 0.0f;
  }
}

}  // namespace

struct EmbreeMeshScene::Impl {
  RTCScene scene = nullptr;
  // Held by pointer so that growth of the vector does not move the objects Embree refers to.
  std::vector<std::unique_ptr<Primitives>> primitives;  // one per user geometry
};

EmbreeMeshScene::EmbreeMeshScene() : _impl(std::make_unique<Impl>()) {
  _impl->scene = rtcNewScene(SharedDevice());
  // Robust traversal: rays through shared edges and vertices of a scan never slip between the
  // triangles.
  rtcSetSceneFlags(_impl->scene, RTC_SCENE_FLAG_ROBUST);
  rtcSetSceneBuildQuality(_impl->scene, RTC_BUILD_QUALITY_HIGH);
}

// The scene is released before _impl frees the primitives, so Embree's pointers to them do not
// outlive their targets.
EmbreeMeshScene::~EmbreeMeshScene() {
  if (_impl->scene) rtcReleaseScene(_impl->scene);
}

// Triangle indices must lie within `vertices`; nothing here checks them, and a negative one would
// wrap to a huge unsigned value.
int EmbreeMeshScene::AddMesh(const std::vector<Vec3>& vertices,
                             const std::vector<std::array<int, 3>>& triangles) {
  RTCGeometry geometry = rtcNewGeometry(SharedDevice(), RTC_GEOMETRY_TYPE_TRIANGLE);
  // Embree allocates the vertex buffer itself and adds the padding that its 16-byte loads need
  // after the last 12-byte vertex.
  auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                        RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                        vertices.size()));
  // Relies on Vec3 being three tightly packed floats, the same layout as the buffer's stride.
  std::memcpy(v, vertices.data(), vertices.size() * sizeof(Vec3));
  auto* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0,
                                                           RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                           triangles.size()));
  for (std::size_t i = 0; i < triangles.size(); ++i)
    for (int k = 0; k < 3; ++k) t[i * 3 + std::size_t(k)] = unsigned(triangles[i][std::size_t(k)]);
  rtcCommitGeometry(geometry);
  rtcAttachGeometryByID(_impl->scene, geometry, unsigned(_meshes));
  // The scene took its own reference when the geometry was attached, so the local one can go.
  rtcReleaseGeometry(geometry);
  return _meshes++;
}

// The bounds are copied, `user` is not. The primitive count comes from `lo`, so `hi` must be as
// long.
int EmbreeMeshScene::AddPrimitives(const std::vector<Vec3>& lo, const std::vector<Vec3>& hi,
                                   const void* user, Intersector intersect) {
  auto primitives = std::make_unique<Primitives>(Primitives{lo, hi, user, intersect});
  RTCGeometry geometry = rtcNewGeometry(SharedDevice(), RTC_GEOMETRY_TYPE_USER);
  rtcSetGeometryUserPrimitiveCount(geometry, unsigned(lo.size()));
  rtcSetGeometryUserData(geometry, primitives.get());
  rtcSetGeometryBoundsFunction(geometry, PrimitiveBounds, nullptr);
  rtcSetGeometryIntersectFunction(geometry, PrimitiveIntersect);
  rtcCommitGeometry(geometry);
  rtcAttachGeometryByID(_impl->scene, geometry, unsigned(_meshes));
  rtcReleaseGeometry(geometry);
  // Moving the unique_ptr leaves the object where it is, so the user data set above stays valid.
  _impl->primitives.push_back(std::move(primitives));
  return _meshes++;
}

// Builds the hierarchy; geometries attached after the last commit are not seen by rays until the
// next one.
void EmbreeMeshScene::Commit() {
  rtcCommitScene(_impl->scene);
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
  // Embree writes the hit fields just when something is hit, so this preset is what reveals a miss
  // afterwards.
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(_impl->scene, &context, &rh);
  // On a miss `hit` keeps whatever the caller had in it, unlike in the packet version, which
  // resets it.
  if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  hit.mesh = int(rh.hit.geomID);
  hit.triangle = int(rh.hit.primID);
  // Embree shortens tfar to the distance of the nearest hit.
  hit.t = rh.ray.tfar;
  hit.uv = Vec2(rh.hit.u, rh.hit.v);
  return true;
}

// `count` must not exceed kPacket, since the results are read back from arrays of 16 lanes.
void EmbreeMeshScene::Intersect(const Vec3& origin, const Vec3* dirs, int count, float tNear,
                                float tFar, Hit* hits) const {
  static_assert(kPacket == 16);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  RTCRayHit16 rh;
  int valid[16];
  for (int i = 0; i < 16; ++i) {
    // With a count of 5, lanes 0 to 4 are active and lanes 5 to 15 are masked off; those still get
    // a harmless direction so that nothing uninitialised is passed on.
    const bool on = i < count;
    valid[i] = on ? -1 : 0;
    const Vec3 d = on ? dirs[i] : Vec3(0, 0, 1);
    rh.ray.org_x[i] = origin.x;
    rh.ray.org_y[i] = origin.y;
    rh.ray.org_z[i] = origin.z;
    rh.ray.dir_x[i] = d.x;
    rh.ray.dir_y[i] = d.y;
    rh.ray.dir_z[i] = d.z;
    rh.ray.tnear[i] = tNear;
    rh.ray.tfar[i] = tFar;
    rh.ray.time[i] = 0.0f;
    rh.ray.mask[i] = ~0u;
    rh.ray.id[i] = unsigned(i);
    rh.ray.flags[i] = 0;
    rh.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0][i] = RTC_INVALID_GEOMETRY_ID;
  }
  rtcIntersect16(valid, _impl->scene, &context, &rh);
  for (int i = 0; i < count; ++i) {
    Hit& hit = hits[i];
    if (rh.hit.geomID[i] == RTC_INVALID_GEOMETRY_ID) {
      hit = Hit{};
      continue;
    }
    hit.mesh = int(rh.hit.geomID[i]);
    hit.triangle = int(rh.hit.primID[i]);
    hit.t = rh.ray.tfar[i];
    hit.uv = Vec2(rh.hit.u[i], rh.hit.v[i]);
  }
}

}  // namespace kelvaron::vimbra
