/*
 * Scores one rendered frame of a depth mesh by decoding depth from the screen's colours.
 * JudgeDepthMeshView sets up a black backdrop, steps the engine once and hands the screen and the
 * current frame to TallyDepthMesh. The meshes must already use the material from
 * DepthCodeMaterial, or the colours mean nothing.
 */
#include "evaluation/depth_mesh_pixels.hpp"

#include <algorithm>
#include <cmath>

#include "engine/rendering/material.hpp"
#include "engine/rendering/shader.hpp"

namespace kelvaron::evaluation {

std::shared_ptr<Material> DepthCodeMaterial() {
  auto material = std::make_shared<Material>(Shader::Find("Kelvaron/DepthMesh"));
  material->SetInt("_Pattern", 4);
  return material;
}

DepthMeshTally TallyDepthMesh(const Image8& image, const vimbra::VimbraFrame& frame, float tolerance,
                              int stride) {
  const int w = image.width, h = image.height;
  auto trueDepth = [&](int x, int y) {
    const auto s = frame.TrueSurfaceAtScreenPixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    return s.hit ? s.depth : 0.0f;
  };
  DepthMeshTally t;
  // A stride below 1 would keep the loops from advancing.
  if (image.channels < 3 || stride < 1) return t;
  for (int y = 4; y < h - 4; y += stride)
    for (int x = 4; x < w - 4; x += stride) {
      const float truth = trueDepth(x, y);
      if (truth < 0.2f || truth > 7.5f) continue;
      bool edge = false;
      // A neighbour without a true surface reads as 0, so outlines against empty space count as
      // edges too.
      for (int d = -4; d <= 4 && !edge; d += 2)
        edge = std::abs(trueDepth(x + d, y) - truth) > 0.04f * truth ||
               std::abs(trueDepth(x, y + d) - truth) > 0.04f * truth;
      if (edge) continue;
      const int row = h - 1 - y;  // the image starts with the top row
      // The black backdrop has no blue, so low blue means no mesh here.
      if (image.At(x, row, 2) < 250) {
        ++t.uncovered;
        continue;
      }
      ++t.covered;
      // Red 3 and green 232 give (768 + 232) / 500 = 2 m.
      const float depth = (image.At(x, row, 0) * 256.0f + image.At(x, row, 1)) / 500.0f;
      t.within += std::abs(depth - truth) <= tolerance * truth;
    }
  return t;
}

DepthMeshTally JudgeDepthMeshView(ArScene& scene, float tolerance, int stride) {
  scene.background->SetEnabled(false);
  scene.camera->BackgroundColor = Color(0, 0, 0, 1);
  scene.engine.Step(1.0f / 30.0f);
  return TallyDepthMesh(scene.Device().ReadScreen(), scene.runtime->CurrentFrame(), tolerance, stride);
}

}  // namespace kelvaron::evaluation
