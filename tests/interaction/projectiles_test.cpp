// Paint balls: the launch velocity, flights onto targets near and far, the touch rules, the colour
// lists, and the container that goes with the demo's scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/math_ops.hpp"
#include "engine/engine_system.hpp"
#include "engine/object_template.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/shader.hpp"
#include "interaction/arc_motion.hpp"
#include "interaction/collision_event.hpp"
#include "interaction/kill_object.hpp"
#include "interaction/splat_cannon.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::testing {
namespace {

// Puts a touch into the next frame's input, as an input device does before the hooks.
class TouchInjector : public EngineSystem {
 public:
  // With nothing queued the input is left untouched, not emptied. A queued touch is handed over in
  // one frame only, as the queue is cleared straight after.
  void BeginFrame(Engine& engine) override {
    if (pending.empty()) return;
    engine.GetInput().SetTouches(pending);
    pending.clear();
  }
  std::vector<kelvaron::Touch> pending;
};

class SplatCannonTest : public EngineFixture {
 protected:
  // The injector is a member of this class and so dies before the base fixture's engine. The
  // engine must let go of its pointer first.
  ~SplatCannonTest() override { engine.RemoveSystem(&touches); }
  SplatCannonTest() {
    engine.AddSystem(&touches);
    SceneObject* camera = Create("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    // TouchAt relies on this size: x = 270 is the middle of the width, and the tests give heights
    // as fractions of 1170.
    engine.GetInput().SetScreenSize(540, 1170);
  }

  // The position given is the target, not the muzzle: the balls fly to where the cannon's object
  // stands. Pass a scene to have the cannon live there.
  SplatCannon* Cannon(Vec3 at, Scene* in = nullptr) {
    SceneObject* object = engine.CreateObject("Reticle UI", in);
    object->GetTransform().SetPosition(at);
    auto* cannon = object->AddComponent<SplatCannon>();
    cannon->Projectile = engine.GetAssets().Load<ObjectTemplate>("templates/paint_ball.json");
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(cannon->Projectile);
    return cannon;
  }
  TouchInjector touches;
  int Splats() const { return LiveObjectsNamed("Splat"); }
  int Balls() const { return LiveObjectsNamed("Paint Ball"); }
  // Replaces whatever is queued, and reaches the cannon only with the next Frames call. The phase
  // matters: a Began fires, and an Ended lifts the finger before another touch.
  void TouchAt(float y, TouchPhase phase = TouchPhase::Began) {
    touches.pending = {kelvaron::Touch{0, Vec2(270, y), Vec2(0.0f), phase, 1}};
  }
};

// On level ground sin(2a) = g * d / v². Here that is 10 * 3 / 64 = 0.469, so a is 14 degrees on
// the lower arc and 76 on the upper.
TEST(CalculateImpulseToDestinyTest, TakesTheLowerArcOrNothingOutOfReach) {
  const Vec3 v = SplatCannon::CalculateImpulseToDestiny(Vec3(0.0f), 8.0f, Vec3(3, 0, 0), 10.0f);
  EXPECT_NEAR(glm::length(v), 8.0f, 1e-4f);
  EXPECT_NEAR(glm::degrees(std::atan2(v.y, v.x)), 14.0f, 0.05f);
  EXPECT_NEAR(v.z, 0.0f, 1e-6f);
  // At 2 m/s the longest level throw is v² / g = 0.4 m, far short of 10 m. The zero vector stands
  // for "no solution".
  EXPECT_EQ(SplatCannon::CalculateImpulseToDestiny(Vec3(0.0f), 2.0f, Vec3(10, 0, 0), 10.0f),
            Vec3(0.0f));
  // Straight below: no horizontal part, the speed points down the lower "arc".
  const Vec3 down = SplatCannon::CalculateImpulseToDestiny(Vec3(0.0f), 5.0f, Vec3(0, -2, 0), 10.0f);
  EXPECT_NEAR(down.x, 0.0f, 1e-6f);
  EXPECT_LT(down.y, 0.0f);
}

TEST(ArcMotionTest, ArrivalLooksAtTheWholeStep) {
  // A step that jumps over the target still passes within the radius.
  EXPECT_TRUE(ArcMotion::SegmentReaches(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0.05f, 0, 0.5f), 0.1f));
  // Here the segment passes 0.2 from the target, outside the radius of 0.1. In the case above it
  // passes at 0.05, though both its ends are about 0.5 away, so testing end points alone would
  // miss it.
  EXPECT_FALSE(ArcMotion::SegmentReaches(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0.2f, 0, 0.5f), 0.1f));
  // A step of no length has no direction to project on; it must come down to the plain distance to
  // the point, 0.05.
  EXPECT_TRUE(ArcMotion::SegmentReaches(Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0.05f, 0, 0), 0.1f));
}

TEST_F(SplatCannonTest, BallsReachTargetsNearAndFarAndLeaveASplatThere) {
  // Targets above, below and to both sides of the camera's height and axis, from 0.5 m to about 8
  // m away.
  const Vec3 kTargets[] = {{0, 0, 0.5f}, {0.3f, -1.2f, 1.0f}, {0, 0.5f, 2}, {-1, -1.4f, 4},
                           {2, 1, 6},    {0, -1.5f, 8},     {0, 0.8f, 8}};
  for (const Vec3& target : kTargets) {
    SCOPED_TRACE(::testing::Message() << target.x << ", " << target.y << ", " << target.z);
    SplatCannon* cannon = Cannon(target);
    cannon->Shoot();
    ASSERT_EQ(Balls(), 1);
    // A frame is 0.02 s, so a ball gets up to 4 s. The limit makes one that never lands fail the
    // next check instead of looping for ever.
    for (int i = 0; i < 200 && Balls() > 0; ++i) Frames();
    ASSERT_EQ(Balls(), 0);
    ASSERT_EQ(Splats(), 1) << "the ball arrived";
    SceneObject* splat = engine.Find("Splat");
    // The tolerance is much finer than a ball's step, so the splat must sit on the target itself
    // and not where the last step happened to end.
    EXPECT_LT(glm::distance(splat->GetTransform().Position(), target), 1e-4f);
    EXPECT_EQ(splat->GetTransform().Parent(), &cannon->Root()->GetTransform());
    // Each target needs a clean start, because balls and splats are counted and found by name
    // across the whole engine.
    engine.Destroy(&cannon->GetObject());
    Frames();
    EXPECT_EQ(Splats(), 0) << "the container goes with the cannon";
  }
}

TEST_F(SplatCannonTest, BallsThatCannotReachFallAwayWithoutASplat) {
  SplatCannon* cannon = Cannon(Vec3(0, 0, 30));
  cannon->Velocity = 0.0f;  // 30 m at 30 m/s under 100 m/s² is out of reach
  // The longest level throw at that speed is 30² / 100 = 9 m.
  cannon->Gravity = 100.0f;
  cannon->Shoot();
  for (int i = 0; i < 100 && Balls() > 0; ++i) Frames();
  EXPECT_EQ(Balls(), 0) << "destroyed below -MaxYValue";
  EXPECT_EQ(Splats(), 0);
}

TEST_F(SplatCannonTest, TouchesFireBelowTheTopFifthAndNotJustAfterAClear) {
  SplatCannon* cannon = Cannon(Vec3(0, 0, 2));
  cannon->TouchShoot = true;
  Frames();
  // Height 994.5, above the line at 0.8 * 1170 = 936, so this touch is ignored. The next one, at
  // 585, is below it.
  TouchAt(0.85f * 1170);
  Frames();
  EXPECT_EQ(Balls(), 0);
  TouchAt(0.5f * 1170);
  Frames();
  EXPECT_EQ(Balls(), 1);
  Frames();  // the touch, held, fires once
  EXPECT_EQ(Balls(), 1);
  cannon->Clear();
  Frames();
  EXPECT_EQ(Balls(), 0);
  TouchAt(0.5f * 1170);
  Frames();
  EXPECT_EQ(Balls(), 0) << "within a second of the clear";
  cannon->Shoot();  // direct calls are not held back
  EXPECT_EQ(Balls(), 1);
  // Lifts the finger, then lets 60 frames or 1.2 s go by, which outlasts the one-second hold after
  // the clear. The Began that follows is then a new touch that may fire.
  TouchAt(0.5f * 1170, TouchPhase::Ended);
  Frames(60);
  TouchAt(0.5f * 1170);
  Frames();
  EXPECT_GE(Balls(), 1);
  EXPECT_TRUE(cannon->Running());
}

TEST_F(SplatCannonTest, ColourListsAreRebuiltInTheSplatColoursAndShortListsAreNotOverrun) {
  SplatCannon* cannon = Cannon(Vec3(0, 0, 2));
  auto shader = Shader::Find("Kelvaron/Unlit");
  const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (const Color& c : colours) {
    auto m = std::make_shared<Material>(shader);
    m->SetColor("_Color", c);
    cannon->SplatMaterials.push_back(m);
  }
  cannon->ParticleMaterials = {std::make_shared<Material>(shader)};
  cannon->ProjectileMaterials = {std::make_shared<Material>(shader)};
  Frames();
  ASSERT_EQ(cannon->ParticleMaterials.size(), 3u);
  ASSERT_EQ(cannon->ProjectileMaterials.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(cannon->ParticleMaterials[i]->GetColor("_Color").ToVec4(), colours[i].ToVec4());
    EXPECT_EQ(cannon->ProjectileMaterials[i]->GetColor("_Color").ToVec4(), colours[i].ToVec4());
  }
  // A ball is drawn in its colour from the frame it is fired in, before its own start has run.
  cannon->Shoot();
  const auto* drawn =
      cannon->Root()->GetTransform().Children().back()->Object().GetComponent<MeshRenderer>();
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(std::any_of(cannon->ProjectileMaterials.begin(), cannon->ProjectileMaterials.end(),
                          [&](const auto& m) { return m.get() == drawn->SharedMaterial(); }));
  // Lists of different lengths (the particle list matches, the ball list is short): every colour
  // still fires.
  cannon->ProjectileMaterials.resize(1);
  for (int i = 0; i < 12; ++i) cannon->Shoot();
  EXPECT_EQ(Balls(), 13);
  // No colours at all: the ball keeps its template's look.
  cannon->SplatMaterials.clear();
  cannon->Shoot();
  EXPECT_EQ(Balls(), 14);
}

TEST_F(SplatCannonTest, SpawnedObjectsGoWithTheDemoSceneNotIntoTheBaseScene) {
  Scene* demo = engine.CreateScene("Demo");
  SplatCannon* cannon = Cannon(Vec3(0, 0, 3), demo);
  cannon->Shoot();
  Frames();
  ASSERT_NE(cannon->Root(), nullptr);
  EXPECT_EQ(cannon->Root()->GetScene(), demo);
  EXPECT_EQ(LiveObjectsNamed("Projectiles"), 1);
  engine.UnloadSceneAsync(demo);
  // The unload is asynchronous, so its effect is looked for only after further frames.
  Frames(2);
  EXPECT_EQ(LiveObjectsNamed("Projectiles"), 0);
  EXPECT_EQ(Balls(), 0);
}

}  // namespace
}  // namespace kelvaron::testing

namespace kelvaron::testing {
namespace {

TEST_F(SplatCannonTest, FeedbackSpinsForItsTimeAndKillObjectDestroysOnTime) {
  SceneObject* box = Create("Box");
  auto* spin = Create("Feedback")->AddComponent<CollisionEvent>();
  // The component turns the object it is handed, not the one it sits on.
  spin->Trigger(box);
  EXPECT_TRUE(spin->IsTriggering());
  Frames(24);  // 0.48 s at 3 turns a second: 518.4 degrees, 158.4 from the start
  EXPECT_TRUE(spin->IsTriggering());
  EXPECT_NEAR(math::Angle(box->GetTransform().Forward(), Vec3(0, 0, 1)), 158.4f, 1.0f);
  // Now at 0.52 s, the spin must be over. The rotation is then compared five frames later to show
  // that it really stays still.
  Frames(2);
  EXPECT_FALSE(spin->IsTriggering());
  const Quat still = box->GetTransform().Rotation();
  Frames(5);
  EXPECT_LT(math::Angle(box->GetTransform().Rotation(), still), 1e-3f);

  Create("Doomed")->AddComponent<KillObject>()->DelayInSeconds = 0.5f;
  // 20 frames are 0.4 s, short of the 0.5 s delay; the ten after them bring it to 0.6 s.
  Frames(20);
  EXPECT_EQ(LiveObjectsNamed("Doomed"), 1);
  Frames(10);
  EXPECT_EQ(LiveObjectsNamed("Doomed"), 0);
}

}  // namespace
}  // namespace kelvaron::testing
