#pragma once
// Scores a rendered depth mesh against the world's true depth: the mesh is drawn with the
// depth-mesh shader's test look (eye depth coded in red and green, blue full) over a black screen,
// and every pixel that it covers and that lies away from true depth edges is compared with the
// true depth the camera sees there.
#include <string>

#include "engine/rendering/material.hpp"
#include "engine/rendering/shader.hpp"
#include "evaluation/depth_mesh_pixels.hpp"
#include "interaction/ar_physics_scene.hpp"

namespace kelvaron::testing {

// A material of the depth-mesh shader that draws coded eye depth.
inline std::shared_ptr<Material> DepthCodeMaterial() {
  auto material = std::make_shared<Material>(Shader::Find("Kelvaron/DepthMesh"));
  material->SetInt("_Pattern", 4);
  return material;
}

using evaluation::DepthMeshTally;

// Renders the scene's current frame in the test look and judges it
// (evaluation/depth_mesh_pixels.hpp). `tolerance` is a share of the true depth.
inline DepthMeshTally JudgeDepthMesh(ArPhysicsScene& scene, float tolerance, int stride = 3) {
  scene.background->SetEnabled(false);
  scene.camera->BackgroundColor = Color(0, 0, 0, 1);
  scene.engine.Step(static_cast<float>(ArPhysicsScene::kFrameTime));
  return evaluation::TallyDepthMesh(scene.Device().ReadScreen(), scene.Frame(), tolerance, stride);
}

}  // namespace kelvaron::testing
