// Paint balls from the splat demo's cannon, shot at five surfaces of the view halfway along the
// world's path (evaluation/interaction_scene_judges.hpp, with the evaluation's bounds): the splats
// they leave lie on the true surface (their inner vertices as drawn) and face along its normal,
// on the room and on a scanned desk, under ideal and phone depth. Every ball lands: a ball that
// found no depth at the reticle would leave no splat to judge. A splat placed at the edge of a
// surface keeps to that surface rather than reaching the one seen behind the edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/math_ops.hpp"
#include "engine/assets.hpp"
#include "engine/object_template.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "evaluation/interaction_scene.hpp"
#include "evaluation/interaction_scene_judges.hpp"
#include "meshes/splat_mesh_from_depth.hpp"
#include "support/demo_judge.hpp"

namespace kelvaron::testing {
namespace {

TEST(SplatGroundTruth, SplatsLieOnTheTrueSurface) {
  for (const std::string world : {"room", "desk-scan"})
    for (const std::string sensor : {"ideal", "phone"}) {
      const auto scores = JudgeHolds(evaluation::JudgeSplatsDemo, {world, sensor, 1, "splats"});
      EXPECT_EQ(ScoreValue(scores, "demo: splats judged"), 5) << world << ", " << sensor;
    }
}

// A point of the view, on the near side of a depth edge: the true surface a screen step to its
// right lies at least 30 cm farther away (the edge of the desk over the floor, a box before a wall).
std::optional<vimbra::SurfaceSample> NearSideOfAnEdge(const vimbra::VimbraFrame& frame) {
  constexpr float kStep = 0.02f;
  for (float v = 0.3f; v <= 0.7f; v += kStep)
    for (float u = 0.2f; u <= 0.8f; u += kStep) {
      const vimbra::SurfaceSample near = frame.TrueSurfaceAtScreenUv({u, v});
      const vimbra::SurfaceSample far = frame.TrueSurfaceAtScreenUv({u + kStep, v});
      if (near.hit && far.hit && far.distance - near.distance > 0.3f && near.distance < 2.5f) return near;
    }
  return std::nullopt;
}

// A splat placed right at the edge of a surface, half of it over a surface far behind: the paint
// stays with the surface it landed on (no vertex farther off its plane than half its width),
// instead of stretching back onto the surface behind the edge.
TEST(SplatGroundTruth, SplatAtAnEdgeStaysWithItsSurface) {
  for (const std::string world : {"room", "desk-scan"}) {
    SCOPED_TRACE(world);
    auto opened = evaluation::InteractionScene::Open({world, "ideal", 1, "splats"});
    ASSERT_TRUE(opened) << opened.Error();
    evaluation::InteractionScene& s = **opened;
    s.Step(6);
    const auto near = NearSideOfAnEdge(s.Frame());
    ASSERT_TRUE(near) << "no depth edge in the view";
    std::string error;
    const auto splatTemplate = s.engine.GetAssets().Load<ObjectTemplate>("templates/splat.json", &error);
    ASSERT_TRUE(splatTemplate) << error;
    SceneObject* splat = s.engine.Instantiate(*splatTemplate);
    splat->GetTransform().SetPositionAndRotation(near->point, math::FromToRotation(Vec3(0, 1, 0), near->normal));
    s.Step(2);
    const auto* filter = splat->GetComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->GetMesh() : nullptr;
    ASSERT_TRUE(mesh && mesh->VertexCount() == 100);
    const Transform& t = splat->GetTransform();
    const float halfWidth = 0.1f * t.LossyScale().x;
    float farthest = 0.0f;
    for (const Vec3& v : mesh->Vertices())
      farthest = std::max(farthest, std::abs(glm::dot(t.TransformPoint(v) - near->point, near->normal)));
    EXPECT_LE(farthest, halfWidth + 0.01f) << "half width " << halfWidth << " m";
  }
}

}  // namespace
}  // namespace kelvaron::testing
