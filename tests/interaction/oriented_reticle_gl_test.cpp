// The reticle and the depth collision tests against the simulated room's ground truth, in a
// portrait and a landscape screen.
#include <gtest/gtest.h>

#include <cmath>

#include "interaction/ar_physics_scene.hpp"
#include "interaction/check_reticle_orientation.hpp"
#include "interaction/oriented_reticle.hpp"
#include "interaction/simple_collision_helper.hpp"
#include "engine/physics/box_collider.hpp"

namespace kelvaron::testing {
namespace {

class ReticleTest : public ::testing::TestWithParam<OrientedScreen> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

struct Target {
  const char* name;
  Vec3 from, at;
};
// Views whose centre falls on open floor, a clear part of the table top, and the back wall.
const Target kTargets[] = {
    {"floor", {0.0f, 1.4f, 0.0f}, {-0.4f, 0.0f, 1.3f}},
    {"table top", {0.9f, 1.5f, 1.2f}, {0.72f, 0.765f, 1.92f}},
    {"wall", {0.4f, 1.5f, 3.0f}, {0.6f, 1.9f, 5.5f}},
    {"floor off to the side", {-0.5f, 1.2f, 0.3f}, {1.0f, 0.0f, 1.6f}},
};

TEST_P(ReticleTest, SitsOnTheTrueSurfaceWithItsUpAxisAlongTheTrueNormal) {
  for (const Target& target : kTargets) {
    SCOPED_TRACE(target.name);
    ArPhysicsScene scene(GetParam().size, GetParam().orientation);
    ASSERT_TRUE(scene.runtime) << scene.error;
    auto* reticle = scene.engine.CreateObject("Reticle")->AddComponent<OrientedReticle>();
    scene.View(target.from, target.at);
    scene.Step(30);  // the blend keeps 0.75 per frame: 0.75^30 of the start rotation is left
    const vimbra::SurfaceSample truth = scene.Frame().TrueSurfaceAtScreenUv(Vec2(0.5f, 0.5f));
    ASSERT_TRUE(truth.hit);
    const Transform& t = reticle->GetTransform();
    EXPECT_LT(glm::length(t.Position() - truth.point), 0.02f)
        << "at " << t.Position().x << ", " << t.Position().y << ", " << t.Position().z;
    EXPECT_LT(math::Angle(t.Up(), truth.normal), 5.0f);
  }
}

TEST_P(ReticleTest, OffCentreScreenPointsLandOnTheirOwnSurface) {
  ArPhysicsScene scene(GetParam().size, GetParam().orientation);
  ASSERT_TRUE(scene.runtime) << scene.error;
  auto* reticle = scene.engine.CreateObject("Reticle")->AddComponent<OrientedReticle>();
  reticle->ScreenPosition = Vec2(0.7f, 0.3f);
  scene.View(kTargets[0].from, kTargets[0].at);
  scene.Step(30);
  const vimbra::SurfaceSample truth = scene.Frame().TrueSurfaceAtScreenUv(reticle->ScreenPosition);
  ASSERT_TRUE(truth.hit);
  // One depth pixel off at most (the depth lookup truncates), a few centimetres on this floor.
  EXPECT_LT(glm::length(reticle->GetTransform().Position() - truth.point), 0.05f);
  const Vec3 up = reticle->GetTransform().Up();
  EXPECT_LT(math::Angle(up, truth.normal), 5.0f)
      << "up " << up.x << ", " << up.y << ", " << up.z << " on surface " << truth.surface << " normal "
      << truth.normal.x << ", " << truth.normal.y << ", " << truth.normal.z;
}

TEST_P(ReticleTest, WithoutDepthTheReticleNeitherMovesNorTurns) {
  ArPhysicsScene scene(GetParam().size, GetParam().orientation);
  ASSERT_TRUE(scene.runtime) << scene.error;
  scene.runtime->SetTrackingLost(true);  // frames without depth
  auto* reticle = scene.engine.CreateObject("Reticle")->AddComponent<OrientedReticle>();
  const Quat turned = math::Euler(10, 20, 30);
  reticle->GetTransform().SetPositionAndRotation(Vec3(1, 2, 3), turned);
  scene.Step(5);
  EXPECT_EQ(reticle->GetTransform().Position(), Vec3(1, 2, 3));
  EXPECT_LT(math::Angle(reticle->GetTransform().Rotation(), turned), 0.01f);
  EXPECT_FALSE(reticle->ComputeCenterScreenDistance());
}

TEST_P(ReticleTest, BoxesCollideByTheShareOfTheirPointsBehindTheSurface) {
  ArPhysicsScene scene(GetParam().size, GetParam().orientation);
  ASSERT_TRUE(scene.runtime) << scene.error;
  scene.View(kTargets[0].from, kTargets[0].at);
  DepthSource::Initialized();  // the attach check adds the hub
  scene.Step(10);
  const Vec3 floorPoint = scene.Frame().TrueSurfaceAtScreenUv(Vec2(0.5f, 0.5f)).point;
  SceneObject* box = scene.engine.CreateObject("Box");
  box->AddComponent<BoxCollider>()->Size = Vec3(0.4f);
  struct Case {
    float height;  // of the box centre above the floor
    float low, high;
  };
  // Above the floor: free. Deep under it: every point behind the surface. Half sunk (centre
  // 0.05 m under): the bottom layer is more than 0.12 m under the floor, the rest is not.
  for (const Case& c : {Case{0.5f, 0.0f, 0.0f}, Case{-1.0f, 1.0f, 1.0f}, Case{-0.05f, 0.2f, 0.5f}}) {
    const Mat4 at = math::Trs(floorPoint + Vec3(0, c.height, 0), Quat(1, 0, 0, 0));
    const float share = SimpleCollisionHelper::TestCollision(*box, at);
    EXPECT_GE(share, c.low) << c.height;
    EXPECT_LE(share, c.high) << c.height;
  }
  // The threshold: a point on the centre ray 0.11 m behind the surface does not collide, 0.13 m
  // behind does, and in front of it nothing does.
  const Vec3 eye = scene.camera->GetTransform().Position();
  const Vec3 forward = scene.camera->GetTransform().Forward();
  const float depth = glm::dot(floorPoint - eye, forward);
  const Vec3 ray = glm::normalize(floorPoint - eye);
  auto atDepth = [&](float z) { return eye + ray * (z / glm::dot(ray, forward)); };
  EXPECT_EQ(SimpleCollisionHelper::TestCollisionOnVertex(atDepth(depth - 0.5f)),
            CollisionResults::NoCollision);
  EXPECT_EQ(SimpleCollisionHelper::TestCollisionOnVertex(atDepth(depth + 0.11f)),
            CollisionResults::NoCollision);
  EXPECT_EQ(SimpleCollisionHelper::TestCollisionOnVertex(atDepth(depth + 0.13f)),
            CollisionResults::Collided);
}

TEST(SimpleCollisionHelperTest, SamplesTheBoxThatAlsoHoldsTheOrigin) {
  Engine engine;
  engine.CreateScene("test");
  SceneObject* object = engine.CreateObject("Offset box");
  auto* box = object->AddComponent<BoxCollider>();
  box->Center = Vec3(0, 2, 0);
  box->Size = Vec3(1, 1, 1);  // from y 1.5 to 2.5: the origin lies outside
  const auto points = SimpleCollisionHelper::GetVertices(*object, Mat4(1.0f));
  EXPECT_EQ(points[0], Vec3(0, 1.25f, 0));     // centre of the box from y 0 to 2.5
  EXPECT_EQ(points[1], Vec3(-0.5f, 0, -0.5f));  // bottom corners at the origin's height
  EXPECT_EQ(points[11], Vec3(0.5f, 2.5f, 0.5f));
  // Without depth (no hub source) nothing collides, and no division by zero happens.
  EXPECT_EQ(SimpleCollisionHelper::TestCollision(*object, Mat4(1.0f)), 0.0f);
  engine.Shutdown();
}

TEST(CheckReticleOrientationTest, TiltHasHysteresis) {
  Engine engine;
  engine.CreateScene("test");
  SceneObject* object = engine.CreateObject("Reticle");
  auto* check = object->AddComponent<CheckReticleOrientation>();
  const std::pair<float, bool> steps[] = {{50, false}, {95, true}, {85, true}, {79, false},
                                          {85, false}, {91, true}};
  for (auto [degrees, tilted] : steps) {
    object->GetTransform().SetRotation(math::Euler(degrees, 0, 0));
    engine.Step(0.02f);
    EXPECT_EQ(check->ReticleTilted(), tilted) << degrees;
  }
  engine.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Screens, ReticleTest, ::testing::ValuesIn(kScreens),
                         [](const auto& p) { return ScreenName(p.param); });

}  // namespace
}  // namespace kelvaron::testing
