#pragma once
// Scores a rendered depth mesh against the world's true depth: the mesh is drawn with the
// depth-mesh shader's test look (eye depth coded in red and green, blue full) over a black screen,
// and every pixel that it covers and that lies away from true depth edges is compared with the
// true depth the camera sees there.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/rendering/material.hpp"
#include "engine/rendering/shader.hpp"
#include "interaction/ar_physics_scene.hpp"

namespace kelvaron::testing {

// A material of the depth-mesh shader that draws coded eye depth.
inline std::shared_ptr<Material> DepthCodeMaterial() {
  auto material = std::make_shared<Material>(Shader::Find("Kelvaron/DepthMesh"));
  material->SetInt("_Pattern", 4);
  return material;
}

struct DepthMeshTally {
  int covered = 0;    // pixels the mesh drew, away from depth edges, with true depth
  int within = 0;     // of those, within the tolerance of the true depth
  int uncovered = 0;  // pixels with true depth, away from edges, that the mesh left empty
};

// Renders the scene's current frame and judges it. `tolerance` is a share of the true depth.
inline DepthMeshTally JudgeDepthMesh(ArPhysicsScene& scene, float tolerance, int stride = 3) {
  scene.background->SetEnabled(false);
  scene.camera->BackgroundColor = Color(0, 0, 0, 1);
  scene.engine.Step(static_cast<float>(ArPhysicsScene::kFrameTime));
  const Image8 image = scene.Device().ReadScreen();
  const auto& frame = scene.Frame();
  const int w = image.width, h = image.height;
  auto trueDepth = [&](int x, int y) {
    const auto s = frame.TrueSurfaceAtScreenPixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    return s.hit ? s.depth : 0.0f;
  };
  DepthMeshTally t;
  for (int y = 4; y < h - 4; y += stride)
    for (int x = 4; x < w - 4; x += stride) {
      const float truth = trueDepth(x, y);
      if (truth < 0.2f || truth > 7.5f) continue;
      bool edge = false;
      for (int d = -4; d <= 4 && !edge; d += 2)
        edge = std::abs(trueDepth(x + d, y) - truth) > 0.04f * truth ||
               std::abs(trueDepth(x, y + d) - truth) > 0.04f * truth;
      if (edge) continue;
      const int row = h - 1 - y;  // the image starts with the top row
      if (image.At(x, row, 2) < 250) {
        ++t.uncovered;
        continue;
      }
      ++t.covered;
      const float depth = (image.At(x, row, 0) * 256.0f + image.At(x, row, 1)) / 500.0f;
      t.within += std::abs(depth - truth) <= tolerance * truth;
    }
  return t;
}

}  // namespace kelvaron::testing
