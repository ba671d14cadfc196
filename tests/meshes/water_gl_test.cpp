// The water grid: its layout and waves, its level above the lowest plane of the room, and that it
// shows only where the true surface lies below the water.
#include <gtest/gtest.h>

#include "effects/ar_test_scene.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "meshes/water_grid_manager.hpp"
#include "support/engine_fixture.hpp"
#include "support/rendered_judge_check.hpp"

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

// The water demo through its rendered judge: drawn over what lies truly under its level and
// nowhere above it, forty centimetres above the room's floor.
TEST_F(WaterInTheRoom, FloodsFortyCentimetresAboveTheFloorAndOnlyBelowTheSurface) {
  for (const char* sensor : {"ideal", "phone"}) {
    SCOPED_TRACE(sensor);
    const auto scores = ExpectRenderedJudgeHolds("water", sensor);
    EXPECT_NEAR(ScoreValue(scores, "rendered: water level"), 0.40, 0.02);
  }
}

// Over a desk seen from close by, the water comes up to half the camera's height above the desk,
// below the camera, so that it is seen from above and floods the desk's clutter. (The phone has
// no depth that close, and pixels without depth show water.)
TEST_F(WaterInTheRoom, OverACloseDeskStaysBelowTheCamera) {
  ExpectRenderedJudgeHolds("water", "ideal", "desk-scan");
}

}  // namespace
}  // namespace kelvaron::testing
