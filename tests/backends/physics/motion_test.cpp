// Bodies in motion: ballistic flight, commanded velocities and forces, kinematic bodies that follow
// their transforms, bodies moved by hand.
#include "physics_fixture.hpp"

namespace kelvaron::testing {
namespace {

TEST_F(PhysicsTest, SphereRollingOffALedgeLandsWhereBallisticMotionSays) {
  const float radius = 0.1f, ledgeTop = 1.0f;
  Floor();
  StaticBox("Ledge", {0, ledgeTop - 0.5f, 0}, {2, 1, 2});  // top at y = 1, edge at x = 1
  SceneObject* ball = DynamicSphere("Ball", {0, ledgeTop + radius, 0}, radius);
  auto* body = ball->GetComponent<Rigidbody>();
  body->AngularDrag = 0;
  const float speed = 2.0f;
  body->SetVelocity({speed, 0, 0});
  body->SetAngularVelocity({0, 0, -speed / radius});  // rolling, so friction has nothing to do

  // Free of the ledge once its centre is a radius past the edge.
  FramesUntil([&] { return PositionOf(ball).x > 1.0f + radius; }, 100);
  Vec3 p0 = PositionOf(ball), v0 = body->Velocity();
  ASSERT_GT(p0.x, 1.0f + radius);
  EXPECT_NEAR(v0.x, speed, 0.05f) << "it rolled off at the speed it was given";
  const float g = -Physics::Gravity().y;

  // Flight: every frame on the parabola through (p0, v0).
  double t = 0;
  while (PositionOf(ball).y > radius + 0.15f && t < 2) {
    Frames(1);
    t += kFrameTime;
    Vec3 expected = p0 + v0 * float(t) + Vec3(0, -0.5f * g * float(t * t), 0);
    ASSERT_NEAR(glm::distance(PositionOf(ball), expected), 0.0f, 0.02f) << "at t = " << t;
  }
  // Landing: where the parabola meets the floor at the ball's radius.
  float fall = p0.y - radius;
  float tLand = (v0.y + std::sqrt(v0.y * v0.y + 2 * g * fall)) / g;
  float xLand = p0.x + v0.x * tLand;
  Frames(10);
  EXPECT_NEAR(PositionOf(ball).y, radius, 0.005f);
  // By then it has rolled on at about its horizontal speed.
  float rolled = float(t + 10 * kFrameTime) - tLand;
  EXPECT_NEAR(PositionOf(ball).x, xLand + v0.x * rolled, 0.03f);
}

TEST_F(PhysicsTest, CommandsReachTheBodyAtTheNextStep) {
  SceneObject* o = DynamicBox("Box", {0, 10, 0}, Vec3(0.2f));
  auto* body = o->GetComponent<Rigidbody>();
  body->UseGravity = false;
  body->Mass = 2;
  body->SetVelocity({1, 0, 0});
  EXPECT_EQ(body->Velocity(), Vec3(1, 0, 0));  // read back before the step
  Frames(50);
  EXPECT_NEAR(PositionOf(o).x, 1.0f, 1e-3f);
  EXPECT_NEAR(PositionOf(o).y, 10.0f, 1e-5f);

  // 4 N on 2 kg for one 0.02 s step: 0.04 m/s more; an impulse of 2 N s: 1 m/s more.
  body->AddForce({4, 0, 0});
  Frames(1);
  EXPECT_NEAR(body->Velocity().x, 1.04f, 1e-4f);
  body->AddForce({0, 2, 0}, ForceMode::Impulse);
  body->AddForce({0, 0, 3}, ForceMode::VelocityChange);
  Frames(1);
  EXPECT_NEAR(body->Velocity().y, 1.0f, 1e-4f);
  EXPECT_NEAR(body->Velocity().z, 3.0f, 1e-4f);

  // Drag as a decay rate: e^-1 after a second.
  body->SetVelocity({1, 0, 0});
  body->Drag = 1;
  Frames(50);
  EXPECT_NEAR(body->Velocity().x, std::exp(-1.0f), 0.01f);

  // Frozen axes do not move.
  body->Drag = 0;
  body->Constraints = kFreezePositionX | kFreezeRotation;
  body->SetVelocity({5, 0, 0});
  body->SetAngularVelocity({0, 3, 0});
  float x = PositionOf(o).x;
  Frames(5);
  EXPECT_FLOAT_EQ(PositionOf(o).x, x);
  EXPECT_EQ(body->AngularVelocity(), Vec3(0.0f));
}

TEST_F(PhysicsTest, KinematicBodiesFollowTheirTransformsAndCarryOthers) {
  Floor();
  SceneObject* platform = DynamicBox("Platform", {0, 0.1f, 0}, {1, 0.2f, 1});
  platform->GetComponent<Rigidbody>()->IsKinematic = true;
  SceneObject* box = DynamicBox("Box", {0, 0.3f, 0}, Vec3(0.2f));
  Frames(10);
  EXPECT_NEAR(PositionOf(platform).y, 0.1f, 1e-6f) << "no gravity for kinematic bodies";

  // Lifted by hand over a second: the platform goes where its transform says, carrying the box.
  for (int i = 1; i <= 50; ++i) {
    platform->GetTransform().SetPosition({0, 0.1f + 0.01f * i, 0});
    Frames(1);
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0.4f, 2, 0.4f}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.Object(), platform);
  EXPECT_NEAR(hit.point.y, 0.7f, 1e-4f);
  EXPECT_NEAR(PositionOf(box).y, 0.8f, 0.01f);
  EXPECT_NEAR(platform->GetComponent<Rigidbody>()->Velocity().y, 0.5f, 0.01f);

  // Moved sideways in one jump, even a ray cast before the next step sees it there.
  platform->GetTransform().SetPosition({5, 0.6f, 0});
  ASSERT_TRUE(Physics::Raycast(Ray({5, 2, 0}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.Object(), platform);
}

TEST_F(PhysicsTest, RestingBodyTurnedKinematicStaysPut) {
  Floor();
  SceneObject* box = DynamicBox("Box", {0, 0.5f, 0}, Vec3(0.1f));
  auto* body = box->GetComponent<Rigidbody>();
  FramesUntil([&] { return body->IsSleeping(); }, 250);
  ASSERT_TRUE(body->IsSleeping());
  Vec3 rest = PositionOf(box);
  body->IsKinematic = true;
  Frames(20);
  EXPECT_EQ(PositionOf(box), rest);
  // A falling box lands on it as on anything else.
  SceneObject* other = DynamicBox("Other", {0, 0.5f, 0}, Vec3(0.1f));
  Frames(60);
  EXPECT_NEAR(PositionOf(other).y, 0.15f, 0.003f);
  EXPECT_EQ(PositionOf(box), rest);
}

TEST_F(PhysicsTest, CollidersFollowTheirObjectsInAndOutOfBodies) {
  SceneObject* body = Create("Body");
  body->GetTransform().SetPosition({0, 5, 0});
  body->AddComponent<Rigidbody>()->UseGravity = false;
  SceneObject* part = StaticBox("Part", {3, 0, 0}, Vec3(0.5f));
  Frames(1);
  EXPECT_EQ(physics.Statistics().staticColliders, 1);
  // Moved under the body, the box becomes part of it and flies with it.
  part->GetTransform().SetParent(&body->GetTransform(), true);
  body->GetComponent<Rigidbody>()->SetVelocity({0, 0, 1});
  Frames(50);
  EXPECT_EQ(physics.Statistics().staticColliders, 0);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({3, 2, 1}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.Object(), body);
  EXPECT_NEAR(hit.point.y, 0.25f, 1e-4f);
  // Taken out again, it stays where it is, static.
  part->GetTransform().SetParent(nullptr, true);
  Frames(50);
  EXPECT_EQ(physics.Statistics().staticColliders, 1);
  ASSERT_TRUE(Physics::Raycast(Ray({3, 2, 1}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.Object(), part);
}

TEST_F(PhysicsTest, GravityReachesSleepingBodies) {
  Floor();
  SceneObject* box = DynamicBox("Box", {0, 0.05f, 0}, Vec3(0.1f));
  SceneObject* floating = DynamicBox("Floating", {2, 1, 0}, Vec3(0.1f));
  floating->GetComponent<Rigidbody>()->UseGravity = false;
  FramesUntil([&] { return box->GetComponent<Rigidbody>()->IsSleeping(); }, 250);
  Physics::SetGravity({0, 2, 0});
  EXPECT_EQ(Physics::Gravity(), Vec3(0, 2, 0));
  Frames(50);  // a second: 1 m up
  EXPECT_NEAR(PositionOf(box).y, 1.05f, 0.03f);
  EXPECT_EQ(PositionOf(floating).y, 1.0f);
}

TEST_F(PhysicsTest, BodyMovedByHandJumpsThere) {
  Floor();
  SceneObject* box = DynamicBox("Box", {0, 0.05f, 0}, Vec3(0.1f));
  auto* body = box->GetComponent<Rigidbody>();
  FramesUntil([&] { return body->IsSleeping(); }, 250);
  box->GetTransform().SetPosition({3, 1, 0});
  Frames(1);
  EXPECT_NEAR(PositionOf(box).x, 3.0f, 1e-5f);
  EXPECT_FALSE(body->IsSleeping());
  Frames(60);
  EXPECT_NEAR(PositionOf(box).x, 3.0f, 1e-3f);
  EXPECT_NEAR(PositionOf(box).y, 0.05f, 0.003f);
}

TEST_F(PhysicsTest, CollidersOnChildrenShapeTheBody) {
  Floor();
  // A dumbbell: two spheres on child objects, a metre apart, on one body.
  SceneObject* bell = Create("Dumbbell");
  bell->GetTransform().SetPosition({0, 1, 0});
  SceneObject* rightEnd = nullptr;
  for (float x : {-0.5f, 0.5f}) {
    SceneObject* end = Create(x < 0 ? "Left" : "Right");
    rightEnd = end;
    end->GetTransform().SetParent(&bell->GetTransform(), false);
    end->GetTransform().SetLocalPosition({x, 0, 0});
    end->AddComponent<SphereCollider>()->Radius = 0.1f;
  }
  bell->AddComponent<Rigidbody>();
  Frames(100);
  // It lands on both ends and lies level.
  EXPECT_NEAR(PositionOf(bell).y, 0.1f, 0.005f);
  Vec3 right = PositionOf(rightEnd);
  EXPECT_NEAR(right.y, 0.1f, 0.005f);
  EXPECT_NEAR(glm::distance(right, PositionOf(bell)), 0.5f, 1e-4f);

  // A ray finds the child's collider and the body it belongs to.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray(right + Vec3(0, 1, 0), {0, -1, 0}), hit));
  EXPECT_EQ(&hit.GetCollider()->GetObject(), rightEnd);
  EXPECT_EQ(hit.Object(), bell);
  EXPECT_NEAR(hit.point.y, 0.2f, 0.005f);
}

}  // namespace
}  // namespace kelvaron::testing
