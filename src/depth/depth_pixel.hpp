#pragma once
// Pixel (x, y) of the depth image at z metres to a point of depth camera space (metres, x to the
// right of the image, y up against the row direction, z forward along the viewing axis):
//   ((x - cx) z / fx, -((y - cy) z / fy), z)
// evaluated in float in that order (subtract, multiply by z, divide by the focal length, negate y
// last). This is the one place the rule is written in C++: the hub's ComputeVertex, the batch
// DepthUnprojector and the laser's normal estimate use it; depth_decode.glsl has its shader twin,
// KvDepthPixelToCamera.
//
// No check: z <= 0, NaN or a zero focal length give what the arithmetic gives. Callers that need
// the hub's "no depth" vertex test z first.
#include "core/math.hpp"

namespace kelvaron {

// From a depth array element (millimetres) to metres; DepthSource::MillimeterToMeter is this value.
inline constexpr float kDepthMillimetresToMetres = 0.001f;

inline Vec3 DepthPixelToCamera(float x, float y, float z, Vec2 focalLength, Vec2 principalPoint) {
  return Vec3((x - principalPoint.x) * z / focalLength.x,
              -((y - principalPoint.y) * z / focalLength.y), z);
}

// The point of a depth camera vertex in the world through a local-to-world matrix (w = 1), in the
// order of the engine's matrix-vector product, so the batch and per-pixel paths agree exactly.
inline Vec3 DepthCameraToWorld(const Mat4& m, const Vec3& p) {
  return Vec3((m[0][0] * p.x + m[1][0] * p.y) + (m[2][0] * p.z + m[3][0]),
              (m[0][1] * p.x + m[1][1] * p.y) + (m[2][1] * p.z + m[3][1]),
              (m[0][2] * p.x + m[1][2] * p.y) + (m[2][2] * p.z + m[3][2]));
}

}  // namespace kelvaron
