// Bodies dropped onto floors come to rest where the floor is, and go to sleep.
#include <glm/gtc/quaternion.hpp>

#include "physics_fixture.hpp"

namespace kelvaron::testing {
namespace {

struct DropCase {
  const char* name;
  float size;      // edge of the dropped box, metres
  bool meshFloor;  // a triangle mesh instead of a box
  friend void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }
};

class BoxDropTest : public PhysicsTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(BoxDropTest, ComesToRestOnTheFloorAndSleeps) {
  const DropCase& c = GetParam();
  if (c.meshFloor)
    GridMesh("Floor", 21, 21, 0.2f, {-2, 0, -2});
  else
    Floor();
  SceneObject* box = DynamicBox("Box", {0.05f, 0.6f, 0.03f}, Vec3(c.size));
  // A slight tilt, so that it lands on an edge and has to settle.
  box->GetTransform().SetRotation(
      glm::angleAxis(glm::radians(12.0f), glm::normalize(Vec3(1, 0, 1))));
  auto* body = box->GetComponent<Rigidbody>();

  int frames = FramesUntil([&] { return body->IsSleeping(); }, 250);
  ASSERT_TRUE(body->IsSleeping()) << "still awake after 5 s";
  EXPECT_LT(frames * 0.02f, 3.0f);
  Vec3 p = PositionOf(box);
  EXPECT_NEAR(p.y, c.size / 2, 0.003f);
  // Flat on a face: the box's up axis is one of its own axes pointing along world up.
  Quat r = box->GetTransform().Rotation();
  float alignment = std::max({std::abs((r * Vec3(1, 0, 0)).y), std::abs((r * Vec3(0, 1, 0)).y),
                              std::abs((r * Vec3(0, 0, 1)).y)});
  EXPECT_GT(alignment, 0.999f);
  EXPECT_NEAR(glm::length(body->Velocity()), 0.0f, 1e-4f);
  EXPECT_EQ(physics.Statistics().sleepingRigidbodies, 1);

  // Asleep, it stays where it is.
  Frames(50);
  EXPECT_NEAR(glm::distance(PositionOf(box), p), 0.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Drops, BoxDropTest,
                         ::testing::Values(DropCase{"SmallBoxOnBox", 0.1f, false},
                                           DropCase{"LargeBoxOnBox", 0.4f, false},
                                           DropCase{"SmallBoxOnMesh", 0.1f, true},
                                           DropCase{"LargeBoxOnMesh", 0.4f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, StackOfBoxesSettlesAndSleeps) {
  Floor();
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 4; ++i)
    bodies.push_back(DynamicBox("Box", {0.01f * i, 0.05f + 0.11f * i, 0}, Vec3(0.1f))
                         ->GetComponent<Rigidbody>());
  auto allAsleep = [&] {
    return std::all_of(bodies.begin(), bodies.end(), [](Rigidbody* b) { return b->IsSleeping(); });
  };
  FramesUntil(allAsleep, 250);
  ASSERT_TRUE(allAsleep());
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(PositionOf(&bodies[i]->GetObject()).y, 0.05f + 0.1f * i, 0.005f) << i;
}

TEST_F(PhysicsTest, PileOfBoxesOnADepthMeshSleepsSoon) {
  // Thirty 10 cm boxes dropped on one spot of a 10 cm grid, the way thrown projectiles pile up.
  GridMesh("Depth", 61, 61, 0.1f, {-3, 0, -3});
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 30; ++i) {
    SceneObject* box =
        DynamicBox("Box", {0.03f * (i % 5), 0.3f + 0.12f * i, 0.02f * (i % 3)}, Vec3(0.1f));
    box->GetTransform().SetRotation(glm::angleAxis(0.3f * i, glm::normalize(Vec3(1, 2, 3))));
    bodies.push_back(box->GetComponent<Rigidbody>());
  }
  auto asleep = [&] {
    return std::count_if(bodies.begin(), bodies.end(),
                         [](Rigidbody* b) { return b->IsSleeping(); });
  };
  FramesUntil([&] { return asleep() == 30; }, 250);
  EXPECT_EQ(asleep(), 30) << "after 5 s";
  for (Rigidbody* b : bodies) EXPECT_GT(PositionOf(&b->GetObject()).y, 0.04f);
}

TEST_F(PhysicsTest, DestroyingAnObjectRemovesItsBody) {
  SceneObject* floor = Floor();
  SceneObject* box = DynamicBox("Box", {0, 0.3f, 0}, Vec3(0.2f));
  auto* body = box->GetComponent<Rigidbody>();
  FramesUntil([&] { return body->IsSleeping(); }, 250);
  ASSERT_TRUE(body->IsSleeping());
  EXPECT_EQ(physics.Statistics().staticColliders, 1);
  EXPECT_TRUE(Physics::Raycast(Ray({0, 2, 0}, {0, -1, 0})));

  // The floor goes: the sleeping box wakes and falls.
  engine.Destroy(floor);
  Frames(25);
  EXPECT_EQ(physics.Statistics().staticColliders, 0);
  EXPECT_LT(PositionOf(box).y, -0.5f);

  engine.Destroy(box);
  Frames(1);
  EXPECT_EQ(physics.Statistics().rigidbodies, 0);
  EXPECT_FALSE(Physics::Raycast(Ray({0, 2, 0}, {0, -1, 0})));
}

}  // namespace
}  // namespace kelvaron::testing
