#pragma once
// Scores a rendered depth mesh against the world's true depth, through the evaluation library's
// judge: the mesh drawn in the depth-mesh shader's test look over a black screen, every pixel it
// covers away from true depth edges compared with the true depth the camera sees there.

#include "evaluation/depth_mesh_pixels.hpp"
#include "interaction/ar_physics_scene.hpp"

namespace kelvaron::testing {

using evaluation::DepthCodeMaterial;
using evaluation::DepthMeshTally;

// Renders the scene's next frame in the test look and judges it (evaluation/depth_mesh_pixels.hpp).
// `tolerance` is a share of the true depth.
inline DepthMeshTally JudgeDepthMesh(ArPhysicsScene& scene, float tolerance, int stride = 3) {
  return evaluation::JudgeDepthMeshView(scene, tolerance, stride);
}

}  // namespace kelvaron::testing
