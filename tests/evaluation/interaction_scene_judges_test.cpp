// The judges that run the interaction demos' own components: the same cell gives the same numbers
// (the walking character's filter and the cannon's colours included, whatever the machine's
// load), and the walks they send the character on lie on flat, visible ground with depth.
#include "evaluation/interaction_scene_judges.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"
#include "evaluation/view_aims.hpp"

namespace kelvaron::evaluation {
namespace {

using Judge = Result<std::vector<Score>> (*)(const EvaluationCell&, const std::string&);

TEST(InteractionSceneJudges, TheSameCellGivesTheSameNumbers) {
  struct Case {
    const char* demo;
    Judge judge;
  };
  for (const Case& c : {Case{"avatar_path", JudgeAvatarPathDemo}, Case{"paint", JudgePaintDemo},
                        Case{"splats", JudgeSplatsDemo}}) {
    SCOPED_TRACE(c.demo);
    const EvaluationCell cell{"room", "phone", 2, c.demo};
    auto first = c.judge(cell, "phone");
    auto again = c.judge(cell, "phone");
    ASSERT_TRUE(first) << first.Error();
    ASSERT_TRUE(again) << again.Error();
    ASSERT_EQ(first->size(), again->size());
    for (std::size_t i = 0; i < first->size(); ++i) {
      const double a = (*first)[i].value, b = (*again)[i].value;
      if (std::isnan(a) && std::isnan(b)) continue;  // nothing judged, both times
      EXPECT_EQ(a, b) << (*first)[i].name;
    }
  }
}

// Across the room's floor from the front, between the sofa and the table: a stretch is found, on
// the floor, heading away from the camera; looking up at the ceiling (as level as the floor, but
// facing down), none is.
TEST(InteractionSceneJudges, WalksLieOnFlatVisibleGroundWithDepth) {
  vimbra::VimbraRuntimeOptions options;
  options.screenSize = {270, 585};
  options.sensorProfile = "ideal";
  auto runtime = vimbra::VimbraRuntime::Create("room", options);
  ASSERT_TRUE(runtime) << runtime.Error();
  auto look = [&](Vec3 from, Vec3 at) {
    (*runtime)->SetCameraPose({from, math::LookRotation(at - from, Vec3(0, 1, 0))});
    (*runtime)->Update(1.0 / 30);
    (*runtime)->Update(1.0 / 30);
  };
  const auto& tracer = (*runtime)->Simulator().Tracer();
  look({-1.2f, 1.5f, -0.6f}, {-1.2f, 0.0f, 2.2f});
  const auto stretch = FlatStretch((*runtime)->CurrentFrame(), tracer, 0.5f);
  ASSERT_TRUE(stretch);
  const Vec3 eye = (*runtime)->CurrentFrame().CameraPose().position;
  EXPECT_NEAR(stretch->from.surface.point.y, 0.0f, 0.01f);
  EXPECT_NEAR(stretch->to.surface.point.y, 0.0f, 0.01f);
  EXPECT_GE(glm::length(Vec2(stretch->to.surface.point.x - stretch->from.surface.point.x,
                             stretch->to.surface.point.z - stretch->from.surface.point.z)),
            0.5f);
  EXPECT_LT(glm::distance(eye, stretch->from.surface.point), glm::distance(eye, stretch->to.surface.point));

  look({0.0f, 1.2f, 2.0f}, {0.05f, 2.6f, 2.6f});
  EXPECT_FALSE(FlatStretch((*runtime)->CurrentFrame(), tracer, 0.2f));
}

}  // namespace
}  // namespace kelvaron::evaluation
