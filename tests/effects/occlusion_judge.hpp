#pragma once
// Judges the occlusion effect's output against the simulated world's ground truth, pixel by pixel:
// the renders come from the test's scene, the judging from the evaluation library.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/math_ops.hpp"
#include "effects/ar_test_scene.hpp"
#include "effects/occlusion_image_effect.hpp"
#include "engine/rendering/renderer.hpp"
#include "evaluation/occlusion_pixels.hpp"

namespace kelvaron::testing {

using evaluation::OcclusionTally;

// Renders the runtime's current frame with the effect, without it and without the virtual objects
// (`objects`), and judges every virtual pixel (evaluation/occlusion_pixels.hpp).
inline OcclusionTally JudgeOcclusion(ArTestScene& scene, OcclusionImageEffect& effect,
                                     const std::vector<Renderer*>& objects) {
  evaluation::OcclusionRenders renders;
  renders.occluded = scene.Render(3);
  // Window depth of the virtual scene, GL rows (bottom first), as the effect saw it.
  auto* depthTexture = scene.Device().Globals().GetTexture(PropertyToId("_CameraDepthTexture"));
  EXPECT_NE(depthTexture, nullptr);
  if (!depthTexture) return {};
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(scene.Device().ReadTexture(*depthTexture, bytes));
  renders.windowDepth.resize(bytes.size() / 4);
  std::memcpy(renders.windowDepth.data(), bytes.data(), renders.windowDepth.size() * 4);

  effect.SetEnabled(false);
  renders.plain = scene.Render();
  for (auto* r : objects) r->SetEnabled(false);
  renders.camera = scene.Render();
  for (auto* r : objects) r->SetEnabled(true);
  effect.SetEnabled(true);

  EXPECT_EQ(renders.windowDepth.size(), std::size_t(renders.occluded.width) * renders.occluded.height);
  renders.inverseProjection = math::Inverse(scene.camera->ProjectionMatrix());
  return evaluation::TallyOcclusion(renders, scene.runtime->CurrentFrame(),
                                    effect.OcclusionOffset + effect.TransitionSize,
                                    effect.MaximumOcclusionDistance);
}

}  // namespace kelvaron::testing
