// Paint balls shot at the reticle in the simulated room: the splat they leave lies on the true
// surface (floor, table top, wall), in a portrait and a landscape screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "depth/depth_source.hpp"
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

// Under the phone profile the floor and the table top lie 1 to 2 m away, where the sensor's error
// is 2 to 6 mm, correlated over 6 pixels, so the splat fits itself to a slightly tilted, shifted
// patch: measured 3.4 mm from the true point at worst (0.4 mm ideal), 8.9 mm off the true plane
// (0.5 mm) and 2.1 degrees off its normal (0.2). Three times the phone's error at 2 m is 18 mm,
// inside the ideal bounds, so the phone is held to the same 2 cm, 2 cm and 5 degrees. The painted
// wall 2.5 m away is bare to the sensor: the phone has no depth there, the reticle finds no surface
// and the splat cannot be judged; it is checked that the depth is missing at the reticle, and no
// ball is shot.
TEST_P(SplatGroundTruthTest, SplatsLieOnTheTrueSurface) {
  struct Bounds {
    const char* sensor;
    float origin;  // metres from the true surface under the reticle
    float plane;   // metres off the true plane for any inner vertex
    float angle;   // degrees between the mean normal and the true normal
    bool wall;     // whether the sensor sees the bare wall
  };
  for (const Bounds bounds :
       {Bounds{"ideal", 0.02f, 0.02f, 5.0f, true}, Bounds{"phone", 0.02f, 0.02f, 5.0f, false}}) {
    SCOPED_TRACE(bounds.sensor);
    const std::string sensor = bounds.sensor;
    struct View {
      const char* name;
      Vec3 from, at;
    };
    for (const View& view : {View{"floor", {0.0f, 1.4f, 0.0f}, {-0.4f, 0.0f, 1.3f}},
                             View{"table top", {0.9f, 1.5f, 1.2f}, {0.72f, 0.765f, 1.92f}},
                             View{"wall", {0.4f, 1.5f, 3.0f}, {0.6f, 1.9f, 5.5f}}}) {
      SCOPED_TRACE(view.name);
      ArPhysicsScene scene(GetParam().size, GetParam().orientation, "room", sensor);
      ASSERT_TRUE(scene.runtime) << scene.error;
      SceneObject* reticle = scene.engine.CreateObject("Reticle UI");
      reticle->AddComponent<OrientedReticle>();
      auto* cannon = reticle->AddComponent<SplatCannon>();
      cannon->Projectile =
          scene.engine.GetAssets().Load<ObjectTemplate>("templates/paint_ball.json");
      ASSERT_TRUE(cannon->Projectile);
      scene.View(view.from, view.at);
      scene.Step(30);
      if (!bounds.wall && std::string(view.name) == "wall") {
        const Vec3 seen = DepthSource::GetVertexInWorldSpaceFromScreenUV({0.5f, 0.5f}, nullptr);
        EXPECT_FALSE(std::isfinite(seen.x) && std::isfinite(seen.y) && std::isfinite(seen.z))
            << "the bare wall has depth under this profile: judge its splat";
        continue;
      }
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
      EXPECT_LT(glm::length(origin - truth.point), bounds.origin);
      // Inner vertices on the true plane; the mean normal along the true normal.
      Vec3 normal(0.0f);
      int off = 0;
      float farthest = 0;
      for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x) {
          const auto k = static_cast<std::size_t>(y * 10 + x);
          const Vec3 p = splat->GetTransform().TransformPoint(mesh->Vertices()[k]);  // as drawn
          const float distance = std::abs(glm::dot(p - truth.point, truth.normal));
          off += distance > bounds.plane;
          farthest = std::max(farthest, distance);
          normal += mesh->Normals()[k];
        }
      EXPECT_EQ(off, 0) << "farthest " << farthest << " m off the plane";
      EXPECT_LT(math::Angle(normal, truth.normal), bounds.angle);
      std::string key = sensor + view.name;
      std::erase(key, ' ');
      RecordProperty(key + "OriginErrorMm",
                     std::to_string(1000 * glm::length(origin - truth.point)));
      RecordProperty(key + "PlaneErrorMm", std::to_string(1000 * farthest));
      RecordProperty(key + "NormalErrorDeg", std::to_string(math::Angle(normal, truth.normal)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, SplatGroundTruthTest, ::testing::ValuesIn(kScreens),
                         [](const auto& p) { return ScreenName(p.param); });

}  // namespace
}  // namespace kelvaron::testing
