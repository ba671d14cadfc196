// The paint brush: drops carry the emitter's pose and live under "Strokes" in the emitter's scene,
// the oldest goes past the cap, Clear wipes at once and leaves a fresh empty container; on the
// reticle, drops lie on the true surface of the simulated world.
#include "interaction/paint_emitter.hpp"

#include <gtest/gtest.h>

#include "core/math_ops.hpp"
#include "engine/object_template.hpp"
#include "evaluation/interaction_scene_judges.hpp"
#include "support/demo_judge.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron {
namespace {

class PaintTest : public testing::EngineFixture {
 protected:
  PaintTest() {
    UseTempAssets();
    files.Write("templates/blob.json",
                R"({"object": {"name": "Blob", "components": [{"type": "MeshFilter",
                     "settings": {"Primitive": "Sphere"}}]}})");
    brush = Create("Brush");
    emitter = brush->AddComponent<PaintEmitter>();
    emitter->PaintPrefab = engine.GetAssets().Load<ObjectTemplate>("templates/blob.json");
    Frames(1);
  }
  int StrokesContainers() const { return LiveObjectsNamed("Strokes"); }

  SceneObject* brush = nullptr;
  PaintEmitter* emitter = nullptr;
};

TEST_F(PaintTest, DropsCarryTheEmittersPoseUnderStrokes) {
  ASSERT_NE(emitter->Root(), nullptr);
  EXPECT_EQ(emitter->Root()->Name(), "Strokes");
  EXPECT_EQ(emitter->Root()->GetScene(), brush->GetScene());
  const Vec3 positions[] = {{0, 1, 2}, {0.5f, 0.2f, 1}, {-1, 0, 3}};
  for (const Vec3& p : positions) {
    brush->GetTransform().SetPositionAndRotation(p, math::LookRotation({p.x, 1, 1}));
    emitter->Drop();
    const SceneObject* drop = emitter->Drops().back().Get();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->GetTransform().Parent(), &emitter->Root()->GetTransform());
    EXPECT_LT(glm::length(drop->GetTransform().Position() - p), 1e-5f);
    EXPECT_GT(std::abs(glm::dot(drop->GetTransform().Rotation(), brush->GetTransform().Rotation())),
              0.99999f);
  }
  EXPECT_EQ(emitter->Root()->GetTransform().ChildCount(), 3);
}

TEST_F(PaintTest, TheOldestDropGoesPastTheCap) {
  emitter->MaxDrops = 3;
  // Weak references: a drop past the cap may be freed at once (outside a frame), and must then
  // read as absent rather than dangle.
  std::vector<Ref<SceneObject>> made;
  for (int i = 0; i < 5; ++i) {
    brush->GetTransform().SetPosition({float(i), 0, 0});
    emitter->Drop();
    made.push_back(emitter->Drops().back());
  }
  EXPECT_EQ(emitter->DropCount(), 3);
  EXPECT_TRUE(!made[0] || !made[0]->ActiveSelf());
  EXPECT_TRUE(!made[1] || !made[1]->ActiveSelf());
  Frames(1);
  EXPECT_EQ(emitter->Root()->GetTransform().ChildCount(), 3);
  EXPECT_EQ(emitter->Drops().front().Get(), made[2].Get());
}

TEST_F(PaintTest, ClearLeavesAFreshEmptyStrokes) {
  emitter->Clear();  // with no drops at all
  Frames(1);
  EXPECT_EQ(StrokesContainers(), 1);
  for (int i = 0; i < 4; ++i) emitter->Drop();
  Ref<SceneObject> first = emitter->Root();
  emitter->Clear();
  // At once: the old drops are out of sight and finds see only the new, empty container.
  EXPECT_TRUE(!first || !first->ActiveSelf());
  EXPECT_EQ(engine.Find("Strokes"), emitter->Root());
  EXPECT_EQ(emitter->Root()->GetTransform().ChildCount(), 0);
  EXPECT_EQ(emitter->DropCount(), 0);
  Frames(1);
  EXPECT_EQ(StrokesContainers(), 1);
  EXPECT_EQ(LiveObjectsNamed("Blob"), 0);
  // Drops after Clear land in the new container and go with the next Clear.
  emitter->Drop();
  emitter->Drop();
  EXPECT_EQ(emitter->Root()->GetTransform().ChildCount(), 2);
  emitter->Clear();
  Frames(1);
  EXPECT_EQ(LiveObjectsNamed("Blob"), 0);
  EXPECT_EQ(StrokesContainers(), 1);
  // The emitter's end takes everything with it.
  engine.Destroy(brush);
  Frames(1);
  EXPECT_EQ(StrokesContainers(), 0);
}

TEST_F(PaintTest, WithoutATemplateNothingIsPainted) {
  emitter->PaintPrefab = nullptr;
  emitter->Drop();
  emitter->Drop();
  EXPECT_EQ(emitter->DropCount(), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// The paint demo's brush on its reticle, moved over nine points of the view halfway along the
// world's path (evaluation/interaction_scene_judges.hpp, with the evaluation's bounds): the drops
// lie on the true surface seen through them and stand along its normal, on the room and on a
// scanned desk; every point of those views has depth to paint on.
TEST(PaintGroundTruth, DropsLieOnTheTrueSurfaceAlongItsNormal) {
  for (const std::string world : {"room", "desk-scan"})
    for (const std::string sensor : {"ideal", "phone"}) {
      const auto scores = testing::JudgeHolds(evaluation::JudgePaintDemo, {world, sensor, 1, "paint"});
      EXPECT_GE(testing::ScoreValue(scores, "demo: drops judged"), 8) << world << ", " << sensor;
    }
}

}  // namespace
}  // namespace kelvaron
