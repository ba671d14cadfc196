#include "backends/vimbra/tum_frame.hpp"

#include <glm/gtc/quaternion.hpp>

namespace kelvaron::vimbra {
namespace {

// World mirror (swap y and z) and camera mirror (flip y), as matrices.
const glm::mat3 kWorldMirror(1, 0, 0, 0, 0, 1, 0, 1, 0);
// Both matrices are symmetric, so glm's column order does not matter here.
const glm::mat3 kCameraMirror(1, 0, 0, 0, -1, 0, 0, 0, 1);

}  // namespace

Vec3 TumPointToEngine(const Vec3& p) {
  return {p.x, p.z, p.y};
}

Vec3 EnginePointToTum(const Vec3& p) {
  return {p.x, p.z, p.y};
}

Vec3 TumCameraPointToEngine(const Vec3& p) {
  return {p.x, -p.y, p.z};
}

Pose TumPoseToEngine(const Vec3& position, const Quat& tumRotation) {
  const glm::mat3 r = kWorldMirror * glm::mat3_cast(glm::normalize(tumRotation)) * kCameraMirror;
  return {TumPointToEngine(position), glm::normalize(glm::quat_cast(r))};
}

Pose EnginePoseToTum(const Pose& engine) {
  // The mirrors are their own inverses: R_tum = W * R_engine * C.
  const glm::mat3 r = kWorldMirror * glm::mat3_cast(glm::normalize(engine.rotation)) * kCameraMirror;
  return {EnginePointToTum(engine.position), glm::normalize(glm::quat_cast(r))};
}

Pose TumPoseToEngine(const Vec3& position, float qx, float qy, float qz, float qw) {
  // Quat takes the scalar first, TUM lists it last.
  return TumPoseToEngine(position, Quat(qw, qx, qy, qz));
}

CameraIntrinsics TumIntrinsics(float fx, float fy, float cx, float cy, Vec2i size) {
  return {Vec2(fx, fy), Vec2(cx, cy), size};
}

}  // namespace kelvaron::vimbra
