// Paint balls shot at the reticle in the simulated room: the splat they leave lies on the true
// surface (floor, table top, wall), in a portrait and a landscape screen.
#include <gtest/gtest.h>

#include "engine/object_template.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "interaction/ar_physics_scene.hpp"
#include "interaction/oriented_reticle.hpp"
#include "interaction/splat_cannon.hpp"

namespace kelvaron::testing {
namespace {

class SplatGroundTruthTest : public ::testing::TestWithParam<OrientedScreen> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

TEST_P(SplatGroundTruthTest, SplatsLieOnTheTrueSurface) {
  struct View {
    const char* name;
    Vec3 from, at;
  };
  for (const View& view : {View{"floor", {0.0f, 1.4f, 0.0f}, {-0.4f, 0.0f, 1.3f}},
                           View{"table top", {0.9f, 1.5f, 1.2f}, {0.72f, 0.765f, 1.92f}},
                           View{"wall", {0.4f, 1.5f, 3.0f}, {0.6f, 1.9f, 5.5f}}}) {
    SCOPED_TRACE(view.name);
    ArPhysicsScene scene(GetParam().size, GetParam().orientation);
    ASSERT_TRUE(scene.runtime) << scene.error;
    SceneObject* reticle = scene.engine.CreateObject("Reticle UI");
    reticle->AddComponent<OrientedReticle>();
    auto* cannon = reticle->AddComponent<SplatCannon>();
    cannon->Projectile = scene.engine.GetAssets().Load<ObjectTemplate>("templates/paint_ball.json");
    ASSERT_TRUE(cannon->Projectile);
    scene.View(view.from, view.at);
    scene.Step(30);
    cannon->Shoot();
    SceneObject* splat = nullptr;
    for (int i = 0; i < 90 && !splat; ++i) {
      scene.Step();
      splat = scene.engine.Find("Splat");
    }
    ASSERT_NE(splat, nullptr) << "the ball arrived";
    scene.Step(2);  // the splat fits itself to the surface when it starts
    const Mesh* mesh = splat->GetComponent<MeshFilter>()->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->VertexCount(), 100);
    const vimbra::SurfaceSample truth = scene.Frame().TrueSurfaceAtScreenUv(Vec2(0.5f, 0.5f));
    const Vec3 origin = splat->GetTransform().Position();
    EXPECT_LT(glm::length(origin - truth.point), 0.02f);
    // Inner vertices on the true plane; the mean normal along the true normal.
    Vec3 normal(0.0f);
    int off = 0;
    for (int y = 1; y < 9; ++y)
      for (int x = 1; x < 9; ++x) {
        const auto k = static_cast<std::size_t>(y * 10 + x);
        const Vec3 p = origin + mesh->Vertices()[k];
        off += std::abs(glm::dot(p - truth.point, truth.normal)) > 0.02f;
        normal += mesh->Normals()[k];
      }
    EXPECT_EQ(off, 0);
    EXPECT_LT(math::Angle(normal, truth.normal), 5.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, SplatGroundTruthTest, ::testing::ValuesIn(kScreens),
                         [](const auto& p) { return ScreenName(p.param); });

}  // namespace
}  // namespace kelvaron::testing
