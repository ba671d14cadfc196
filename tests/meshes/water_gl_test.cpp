// The water grid: its layout and waves, its level above the lowest plane of the room, and that it
// shows only where the true surface lies below the water.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "effects/ar_test_scene.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "meshes/water_grid_manager.hpp"
#include "shared/vimbra_plane_util.hpp"
#include "support/engine_fixture.hpp"
#include "depth/depth_target.hpp"

namespace kelvaron::testing {
namespace {

class WaterGrid : public EngineFixture {
 protected:
  WaterGridManager* MakeWater(int xdim = 250, int ydim = 250) {
    engine.CreateScene("water");
    SceneObject* o = Create("Water");
    o->SetActive(false);
    o->AddComponent<MeshFilter>();
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    auto* water = o->AddComponent<WaterGridManager>();
    water->WaterMaterial = material;
    water->Xdim = xdim;
    water->Ydim = ydim;
    o->SetActive(true);
    return water;
  }
  std::shared_ptr<Material> material = std::make_shared<Material>();
};

TEST_F(WaterGrid, LayoutAtTimeZeroAndHiddenWithoutPlanes) {
  WaterGridManager* water = MakeWater();
  engine.Step(0.0f);  // engine time stays 0 in the first frame
  const Mesh& mesh = *water->GetMesh();
  ASSERT_EQ(mesh.VertexCount(), 63001);
  EXPECT_EQ(mesh.GetIndices().size(), 375000u);
  EXPECT_EQ(mesh.GetIndexFormat(), IndexFormat::UInt16);
  const auto& v = mesh.Vertices();
  EXPECT_EQ(v[0], Vec3(-12.5f, 0.0125f, -12.5f));
  EXPECT_NEAR(v[63000].x, 12.5f, 1e-4f);
  EXPECT_NEAR(v[63000].z, 12.5f, 1e-4f);
  for (int k : {0, 1, 31000, 63000}) {
    EXPECT_FLOAT_EQ(v[k].y, 0.0125f);
    EXPECT_FLOAT_EQ(mesh.Colors()[k].r, 0.5f);
  }
  EXPECT_EQ(mesh.Tangents().size(), 63001u);
  EXPECT_NEAR(mesh.Tangents()[100].x, 1.0f, 1e-5f);  // along growing u, which runs along x
  EXPECT_EQ(material->GetFloat("_ShowColorOnly"), 0.0f);
  // No plane yet: hidden, not lifted to the largest float.
  EXPECT_FALSE(water->Visible());
  EXPECT_LT(std::abs(water->GetTransform().Position().y), 1.0f);
  Frames(20);
  EXPECT_EQ(mesh.Vertices()[0].y, 0.0125f);  // vertex 0 never moves
  bool moved = false;
  for (int k = 1; k < 63001 && !moved; k += 97) moved = std::abs(mesh.Vertices()[k].y - 0.0125f) > 1e-5f;
  EXPECT_TRUE(moved);
  engine.Destroy(&water->GetObject());
  Frames(1);
  EXPECT_EQ(material->GetFloat("_ShowColorOnly"), 1.0f);
}

TEST_F(WaterGrid, LargeGridsUseWideIndicesAndFlatWaterStaysFinite) {
  WaterGridManager* water = MakeWater(300, 300);  // 90,601 vertices
  water->WaveIntensity = 0;
  Frames(2);
  const Mesh& mesh = *water->GetMesh();
  EXPECT_EQ(mesh.GetIndexFormat(), IndexFormat::UInt32);
  EXPECT_EQ(mesh.GetIndices().size(), 300u * 300u * 6u);
  EXPECT_EQ(*std::max_element(mesh.GetIndices().begin(), mesh.GetIndices().end()), 90600u);
  for (int k : {0, 5000, 90600}) EXPECT_TRUE(std::isfinite(mesh.Colors()[k].r));
}

TEST(WaterWaves, ConstantsAreAFunctionOfTheIndexWithinTheirBounds) {
  for (std::uint32_t k : {0u, 1u, 62999u, 1000000u}) {
    const Vec2 a = WaterGridManager::WaveConstants(k, 0.00025f, 0.025f);
    EXPECT_EQ(a, WaterGridManager::WaveConstants(k, 0.00025f, 0.025f));
    EXPECT_GE(a.x, 0.0001f);
    EXPECT_LE(a.x, 0.00025f);
    EXPECT_GE(a.y, 0.0001f);
    EXPECT_LE(a.y, 0.025f);
  }
  EXPECT_NE(WaterGridManager::WaveConstants(1, 0.00025f, 0.025f),
            WaterGridManager::WaveConstants(2, 0.00025f, 0.025f));
}

// ---- In the room ----

class WaterInTheRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
  void TearDown() override {
    vimbra::VimbraRuntime::SetCurrent(nullptr);
  }
};

TEST_F(WaterInTheRoom, FloodsFortyCentimetresAboveTheFloorAndOnlyBelowTheSurface) {
  ArTestScene scene({180, 390}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  vimbra::VimbraRuntime::SetCurrent(scene.runtime.get());
  LogCapture log;
  const Vec3 from(0.9f, 1.3f, 0.2f), to(0.1f, 0.3f, 2.4f);
  scene.runtime->SetCameraPose({from, math::LookRotation(to - from)});
  SceneObject* o = scene.engine.CreateObject("Water");
  o->SetActive(false);
  o->AddComponent<MeshFilter>();
  auto material = std::make_shared<Material>(Shader::Find("Kelvaron/Water"));
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  o->AddComponent<DepthTarget>()->DepthTargetMaterial = material;
  auto* water = o->AddComponent<WaterGridManager>();
  water->WaterMaterial = material;
  o->SetActive(true);
  for (int i = 0; i < 12; ++i) {  // the floor is seen and detected
    scene.runtime->Update(1.0 / 15.0);
    scene.Render();
  }
  ASSERT_TRUE(water->Visible());
  EXPECT_NEAR(water->WaterLevel(), 0.40f, 0.02f);

  scene.runtime->Update(1.0 / 30.0);
  const Image8 with = scene.Render(2);
  o->SetActive(false);  // the manager would show its renderer again
  const Image8 without = scene.Render();
  if (const char* dump = std::getenv("KELVARON_TEST_DUMP")) {
    (void)WritePng(std::string(dump) + "/water-with.png", with);
    (void)WritePng(std::string(dump) + "/water-without.png", without);
  }
  const auto& frame = scene.runtime->CurrentFrame();
  int below = 0, belowShown = 0, above = 0, aboveClear = 0;
  for (int y = 2; y < with.height; y += 4)
    for (int x = 2; x < with.width; x += 4) {
      const vimbra::SurfaceSample truth = frame.TrueSurfaceAtScreenPixel(x, y);
      if (!truth.hit) continue;
      const int row = with.height - 1 - y;
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff += std::abs(int(with.At(x, row, c)) - int(without.At(x, row, c)));
      // Beyond a few centimetres of the waterline (depth noise and edges).
      if (truth.point.y < water->WaterLevel() - 0.06f) {
        ++below;
        belowShown += diff > 24;
      } else if (truth.point.y > water->WaterLevel() + 0.06f) {
        ++above;
        aboveClear += diff <= 6;
      }
    }
  ASSERT_GT(below, 200);
  ASSERT_GT(above, 200);
  EXPECT_GE(belowShown, 0.95 * below) << "of " << below << " pixels under water";
  EXPECT_GE(aboveClear, 0.95 * above) << "of " << above << " pixels above water";
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

}  // namespace
}  // namespace kelvaron::testing
