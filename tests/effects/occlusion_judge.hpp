#pragma once
// Judges the occlusion effect's output against the simulated world's ground truth, pixel by pixel,
// through the evaluation library's judge.
#include <gtest/gtest.h>

#include <vector>

#include "effects/ar_test_scene.hpp"
#include "shared/occlusion_image_effect.hpp"
#include "evaluation/occlusion_scene.hpp"

namespace kelvaron::testing {

using evaluation::OcclusionTally;

// Renders the runtime's current frame with the effect, without it and without the virtual objects
// (`objects`), and judges every virtual pixel (evaluation/occlusion_scene.hpp).
inline OcclusionTally JudgeOcclusion(ArTestScene& scene, OcclusionImageEffect& effect,
                                     const std::vector<Renderer*>& objects) {
  auto tally = evaluation::JudgeOcclusionEffect(scene, effect, objects);
  EXPECT_TRUE(tally) << tally.Error();
  return tally ? *tally : OcclusionTally{};
}

}  // namespace kelvaron::testing
