#pragma once
// Judges the occlusion effect's output against the simulated world's ground truth, pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/math_ops.hpp"
#include "effects/ar_test_scene.hpp"
#include "engine/rendering/renderer.hpp"
#include "shared/occlusion_image_effect.hpp"

namespace kelvaron::testing {

struct OcclusionTally {
  int behind = 0, behindHidden = 0;  // virtual pixels truly behind by more than offset+transition
  int front = 0, frontShown = 0;     // virtual pixels truly in front of the real surface
};

// Renders the runtime's current frame with the effect and judges every virtual pixel against the
// same frame rendered without the effect and without the virtual objects (`objects`): a pixel
// counts as hidden when its colour lies nearer the camera image than the virtual colour.
inline OcclusionTally JudgeOcclusion(ArTestScene& scene, OcclusionImageEffect& effect,
                                     const std::vector<Renderer*>& objects) {
  const Image8 occluded = scene.Render(3);
  // Window depth of the virtual scene, GL rows (bottom first), as the effect saw it.
  auto* depthTexture = scene.Device().Globals().GetTexture(PropertyToId("_CameraDepthTexture"));
  EXPECT_NE(depthTexture, nullptr);
  if (!depthTexture) return {};
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(scene.Device().ReadTexture(*depthTexture, bytes));
  std::vector<float> windowDepth(bytes.size() / 4);
  std::memcpy(windowDepth.data(), bytes.data(), windowDepth.size() * 4);

  effect.SetEnabled(false);
  const Image8 plain = scene.Render();
  for (auto* r : objects) r->SetEnabled(false);
  const Image8 camera = scene.Render();
  for (auto* r : objects) r->SetEnabled(true);
  effect.SetEnabled(true);

  const int w = occluded.width, h = occluded.height;
  EXPECT_EQ(static_cast<int>(windowDepth.size()), w * h);
  const Mat4 inverseProjection = math::Inverse(scene.camera->ProjectionMatrix());
  const auto& frame = scene.runtime->CurrentFrame();
  const float limit = effect.OcclusionOffset + effect.TransitionSize;
  OcclusionTally tally;
  for (int row = 0; row < h; ++row) {
    const int y = h - 1 - row;  // screen pixels count from the bottom
    for (int x = 0; x < w; ++x) {
      const float d = windowDepth[static_cast<std::size_t>(y * w + x)];
      if (d >= 1.0f) continue;
      // How far the final pixel moved from the virtual colour towards the camera image.
      float along = 0, span = 0;
      for (int c = 0; c < 3; ++c) {
        const float v = plain.At(x, row, c), r = camera.At(x, row, c), f = occluded.At(x, row, c);
        along += (f - v) * (r - v);
        span += (r - v) * (r - v);
      }
      if (span < 40.0f * 40.0f) continue;  // camera and virtual colour too alike to judge
      const bool hidden = along / span > 0.5f;
      const Vec2 ndc((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1);
      const Vec4 view = inverseProjection * Vec4(ndc, d * 2 - 1, 1);
      const float virtualDepth = view.z / view.w;
      const vimbra::SurfaceSample real = frame.TrueSurfaceAtScreenPixel(x, y);
      if (!real.hit || real.depth > effect.MaximumOcclusionDistance) continue;
      if (virtualDepth - real.depth > limit) {
        ++tally.behind;
        tally.behindHidden += hidden;
      } else if (virtualDepth < real.depth) {
        ++tally.front;
        tally.frontShown += !hidden;
      }
    }
  }
  return tally;
}

}  // namespace kelvaron::testing
