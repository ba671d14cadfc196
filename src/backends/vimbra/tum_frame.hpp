#pragma once
// The one conversion between the frames of TUM RGB-D recordings and the engine's.
//
// A TUM recording is right-handed: its world (motion-capture) frame has +z up, and its camera is
// the usual optical frame, x right, y down (towards the image's last row), z forward. Its poses
// are T_world_camera: position of the optical centre and a Hamilton quaternion (qx qy qz qw,
// scalar last) that takes camera vectors to world vectors.
//
// The engine is left-handed with +Y up and +Z forward, and the simulated sensor's frame has x
// right, y up (towards the image's row 0), z forward (vimbra_runtime.hpp).
//
// - World: engine (X, Y, Z) = TUM (x, z, y). Swapping y and z is a mirror, which is what turns a
//   right-handed frame into a left-handed one; TUM's up (+z) becomes the engine's +Y.
// - Camera: engine (x, y, z) = TUM (x, -y, z): the same pixel rays once y points up.
// - Pose: R_engine = W * R_tum * C, with W and C the two mirrors above; a mirror on each side
//   leaves a proper rotation. A point seen by the camera lands on the same world point either way:
//   TumPointToEngine(T_tum * p) == TumPoseToEngine(T_tum).TransformPoint(TumCameraPointToEngine(p)).
// - Pixels: TUM back-projects pixel (u, v) to ((u - cx) / fx, (v - cy) / fy, 1) with v counted
//   from the top row; the engine's intrinsics count rows from the top too and flip y, so the same
//   fx, fy, cx, cy serve unchanged (TumIntrinsics).
#include "core/math.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron::vimbra {

// A point or direction of a TUM world frame in the engine's world, and back.
Vec3 TumPointToEngine(const Vec3& tumWorld);
Vec3 EnginePointToTum(const Vec3& engineWorld);
// A point or direction of the TUM camera (optical) frame in the engine's sensor frame.
Vec3 TumCameraPointToEngine(const Vec3& tumCamera);

// A TUM pose T_world_camera (position in metres; rotation as a unit quaternion, which may be
// given unnormalised: it is normalised here) as the engine's sensor pose. `qw` is the scalar.
Pose TumPoseToEngine(const Vec3& position, float qx, float qy, float qz, float qw);
Pose TumPoseToEngine(const Vec3& position, const Quat& tumRotation);
// The engine's sensor pose as a TUM pose T_world_camera (position and rotation in TUM's frames,
// held in a Pose): the inverse of TumPoseToEngine.
Pose EnginePoseToTum(const Pose& engineSensor);

// Intrinsics of a TUM camera (pixels, rows from the top) as the engine's.
CameraIntrinsics TumIntrinsics(float fx, float fy, float cx, float cy, Vec2i size);

}  // namespace kelvaron::vimbra
