// The paint brush: drops carry the emitter's pose and live under "Strokes" in the emitter's scene,
// the oldest goes past the cap, Clear wipes at once and leaves a fresh empty container; on the
// reticle, drops lie on the true surface of the simulated room.
#include "interaction/paint_emitter.hpp"

#include <gtest/gtest.h>

#include "depth/depth_source.hpp"
#include "engine/object_template.hpp"
#include "evaluation/surface_offset.hpp"
#include "interaction/oriented_reticle.hpp"
#include "interaction_rig.hpp"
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

// The brush on the reticle, swept across the floor and the table by the camera: every drop lies
// on the true surface seen through it. Under the ideal sensor the drops are judged where the
// sensed depth at the reticle is within 1 cm of the truth and must lie within 2 cm of it. The
// phone's error grows with distance squared (sigma 29 mm at the 4.2 m of most drops here) and
// most of it stays put in the image from frame to frame, so every drop, read at the same middle
// pixel, carries much the same error: measured up to 83 mm along the ray and 29 mm off the
// surface with the test's seed, 109 mm and 38 mm with the worst of ten seeds. Its 1.5 pixels of
// bleeding at the table's silhouettes misread the middle pixel by 16 cm to 1.7 m on 6 to 9 of the
// 40 drops. So under the phone a drop is judged where the sensor read within 12 cm (above all the
// noise measured, below all the bleeding), must lie within 5 cm of the true surface, and more than
// 25 drops must be judged (measured 31 to 34).
TEST(PaintGroundTruth, DropsLieOnTheSurfaceUnderTheReticle) {
  struct Bounds {
    const char* sensor;
    float sensedM;  // judged where the sensed depth at the reticle is this near the true depth
    float offM;     // how far a judged drop may float before the true surface or sink into it
    int judged;     // more judged drops than this, of 40
  };
  for (const Bounds bounds :
       {Bounds{"ideal", 0.01f, 0.02f, 25}, Bounds{"phone", 0.12f, 0.05f, 25}}) {
    SCOPED_TRACE(bounds.sensor);
    testing::InteractionRig rig(testing::RigOptions{.sensor = bounds.sensor});
    SceneObject* brush = rig.engine.CreateObject("Brush");
    brush->AddComponent<OrientedReticle>();
    auto* emitter = brush->AddComponent<PaintEmitter>();
    emitter->PaintPrefab = rig.engine.GetAssets().Load<ObjectTemplate>("templates/paint_blob.json");
    ASSERT_TRUE(emitter->PaintPrefab);
    int checked = 0, misread = 0;
    float worstOffM = 0;
    for (int i = 0; i < 40; ++i) {
      const float t = static_cast<float>(i) / 39.0f;
      rig.HoldCamera({0.4f, 1.5f, -0.5f}, {-1.0f + 2.4f * t, 0.7f - 0.6f * t, 1.6f + 1.4f * t});
      rig.Frames(4);  // depth catches up with a camera that jumped
      emitter->Drop();
      const Vec3 at = emitter->Drops().back()->GetTransform().Position();
      // The real surface seen through the drop, and how far the paint floats before it or sinks in.
      const evaluation::SurfaceOffset offset =
          evaluation::OffTrueSurface(rig.Tracer(), rig.camera->GetTransform().Position(), at);
      if (!offset.truth.hit) continue;
      // Only where the sensor saw the true surface at the middle of the view: the paint can only
      // be as right as the depth it is put on.
      const int w = DepthSource::DepthWidth();
      const Vec2i px = DepthSource::DepthUVtoXY(DepthSource::ScreenToDepthUV({0.5f, 0.5f}));
      const float sensed = DepthSource::GetDepthFromXY(px.x, px.y, DepthSource::DepthArray());
      const float trueDepth =
          rig.Frame().TrueDepthImage()[static_cast<std::size_t>(px.y * w + px.x)];
      const float off = offset.alongNormal;
      if (sensed == DepthSource::InvalidDepthValue ||
          std::abs(sensed - trueDepth) > bounds.sensedM) {
        ++misread;
        continue;
      }
      EXPECT_LT(off, bounds.offM) << "drop " << i;
      worstOffM = std::max(worstOffM, off);
      ++checked;
    }
    EXPECT_GT(checked, bounds.judged);
    RecordProperty(std::string(bounds.sensor) + "DropsJudged", checked);
    RecordProperty(std::string(bounds.sensor) + "DropsWhereTheSensorMisreadTheSurface", misread);
    RecordProperty(std::string(bounds.sensor) + "WorstDropOffSurfaceMm",
                   std::to_string(worstOffM * 1000));
  }
}

}  // namespace
}  // namespace kelvaron
