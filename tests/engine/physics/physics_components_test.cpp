// The physics components on their own: which body a collider belongs to, world bounds, the
// commands a rigid body collects, and settings from scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/sphere_collider.hpp"

namespace kelvaron {
namespace {

// Drives BoxCollider, SphereCollider and Rigidbody through a real engine and scene but provides no
// PhysicsScene, so the expected values come from the components alone. GoogleTest builds a new
// fixture for each test, and with it an empty scene. The tests set public fields or call methods,
// then read the result straight back with no frame in between. The last test takes the other way
// in, from a scene file through LoadScene to the same fields, and on to a copy.
class PhysicsComponentsTest : public ::testing::Test {
 protected:
  PhysicsComponentsTest() { engine.CreateScene("Test"); }
  SceneObject* Child(SceneObject* parent, const std::string& name) {
    SceneObject* o = engine.CreateObject(name);
    o->GetTransform().SetParent(&parent->GetTransform(), false);
    return o;
  }
  Engine engine;
};

// The same collider is asked again after each change, so the answer has to follow the hierarchy as
// it stands now and not as it was when the collider was added.
TEST_F(PhysicsComponentsTest, ColliderBelongsToTheNearestEnabledRigidbodyAbove) {
  SceneObject* root = engine.CreateObject("Root");
  SceneObject* mid = Child(root, "Mid");
  SceneObject* leaf = Child(mid, "Leaf");
  auto* collider = leaf->AddComponent<BoxCollider>();
  EXPECT_EQ(collider->AttachedRigidbody(), nullptr);
  auto* rootBody = root->AddComponent<Rigidbody>();
  EXPECT_EQ(collider->AttachedRigidbody(), rootBody);
  auto* midBody = mid->AddComponent<Rigidbody>();
  EXPECT_EQ(collider->AttachedRigidbody(), midBody);
  // A disabled body is passed over, not treated as the end of the search: the collider goes back
  // to the root's body instead of reporting none.
  midBody->SetEnabled(false);
  EXPECT_EQ(collider->AttachedRigidbody(), rootBody);
  // The search starts at the collider's own object, so a body on the leaf wins over those above
  // it.
  auto* own = leaf->AddComponent<Rigidbody>();
  EXPECT_EQ(collider->AttachedRigidbody(), own);
}

TEST_F(PhysicsComponentsTest, WorldBoundsFollowTheTransform) {
  SceneObject* o = engine.CreateObject("Box");
  o->GetTransform().SetPosition({1, 2, 3});
  o->GetTransform().SetLocalScale({2, 1, 1});
  auto* box = o->AddComponent<BoxCollider>();
  box->Center = {0.5f, 0, 0};
  box->Size = {1, 2, 4};
  // The centre is offset by the scaled local centre, 1 + 2 * 0.5 = 2 in x. Extents are half sizes:
  // (1 * 2, 2, 4) / 2 = (1, 1, 2).
  Bounds b = box->WorldBounds();
  EXPECT_EQ(b.center, Vec3(2, 2, 3));
  EXPECT_EQ(b.extents, Vec3(1, 1, 2));
  // A quarter turn about y swaps x and z.
  o->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
  // The scaled offset (1, 0, 0) turns to (0, 0, -1), which moves the centre from z = 3 to z = 2.
  // The comparison allows a tolerance because the rotation is not exact in floats.
  b = box->WorldBounds();
  EXPECT_NEAR(glm::distance(b.extents, Vec3(2, 1, 1)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(b.center, Vec3(1, 2, 2)), 0.0f, 1e-5f);

  // A sphere stays round, scaled by its largest axis.
  auto* sphere = engine.CreateObject("Ball")->AddComponent<SphereCollider>();
  sphere->GetTransform().SetLocalScale({1, 3, -2});
  sphere->Radius = 0.5f;
  // The largest scale is 3, giving 0.5 * 3 = 1.5. The bounds then have that radius on each axis,
  // although the three scales differ.
  EXPECT_FLOAT_EQ(sphere->WorldRadius(), 1.5f);
  EXPECT_EQ(sphere->WorldBounds().extents, Vec3(1.5f));
}

TEST_F(PhysicsComponentsTest, RigidbodyCollectsCommandsUntilTaken) {
  auto* body = engine.CreateObject("Body")->AddComponent<Rigidbody>();
  // Puts the body to sleep from the reporting side. Without this the later check that a command
  // wakes it would prove nothing.
  body->ReportState({0, 0, 0}, {0, 0, 0}, true);
  ASSERT_TRUE(body->IsSleeping());
  body->SetVelocity({1, 2, 3});
  // The new velocity reads back at once, before the commands have been taken.
  EXPECT_EQ(body->Velocity(), Vec3(1, 2, 3));
  EXPECT_FALSE(body->IsSleeping()) << "a command wakes the body";
  // Calls with the same mode add up, 1 + 1 = 2, while each mode keeps its own sum. Mixing them
  // would lose whether mass and time step still have to be applied.
  body->AddForce({1, 0, 0});
  body->AddForce({1, 0, 0});
  body->AddForce({0, 1, 0}, ForceMode::Acceleration);
  body->AddForce({0, 0, 1}, ForceMode::Impulse);
  // Kept apart from SetVelocity: the commands carry the velocity (1, 2, 3) and the change (2, 0,
  // 0) separately, not their sum.
  body->AddForce({2, 0, 0}, ForceMode::VelocityChange);
  body->AddTorque({0, 5, 0}, ForceMode::Impulse);

  Rigidbody::Commands c = body->TakeCommands();
  EXPECT_TRUE(c.setVelocity);
  EXPECT_EQ(c.velocity, Vec3(1, 2, 3));
  EXPECT_EQ(c.force, Vec3(2, 0, 0));
  EXPECT_EQ(c.acceleration, Vec3(0, 1, 0));
  EXPECT_EQ(c.impulse, Vec3(0, 0, 1));
  EXPECT_EQ(c.velocityChange, Vec3(2, 0, 0));
  EXPECT_EQ(c.angularImpulse, Vec3(0, 5, 0));
  EXPECT_TRUE(c.wake);
  // Taking also clears. If it did not, the same impulse would be applied again at the next take.
  EXPECT_FALSE(body->TakeCommands().Any()) << "taken once";

  // The earlier commands are already gone, so the wake flag checked below cannot be a leftover.
  // Sleeping also zeroes the velocity.
  body->Sleep();
  EXPECT_TRUE(body->IsSleeping());
  EXPECT_EQ(body->Velocity(), Vec3(0.0f));
  c = body->TakeCommands();
  EXPECT_TRUE(c.sleep);
  EXPECT_FALSE(c.wake);
}

TEST_F(PhysicsComponentsTest, SettingsComeFromSceneFilesAndCopies) {
  auto path = std::filesystem::temp_directory_path() / "kelvaron-physics-settings-scene.json";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // LoadScene reads it.
  std::ofstream(path) << R"({ "name": "Physics", "objects": [
      { "id": "crate", "name": "Crate", "components": [
        { "type": "Rigidbody", "settings": { "Mass": 2.5, "Drag": 0.5, "AngularDrag": 1,
            "UseGravity": false, "IsKinematic": true, "Constraints": 112 } },
        { "type": "BoxCollider", "settings": { "Center": [0, 0.5, 0], "Size": [1, 2, 3] } },
        { "type": "SphereCollider", "settings": { "Center": [1, 0, 0], "Radius": 0.25 } } ] } ] })";
  ASSERT_EQ(engine.LoadScene(path.string()), "");
  std::filesystem::remove(path);
  SceneObject* crate = engine.Find("Crate");
  ASSERT_TRUE(crate);
  SceneObject* copy = engine.Instantiate(*crate);
  // The copy gets the same checks as the original, which shows that Instantiate carries the
  // settings over.
  for (SceneObject* o : {crate, copy}) {
    auto* body = o->GetComponent<Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->Mass, 2.5f);
    EXPECT_EQ(body->Drag, 0.5f);
    EXPECT_EQ(body->AngularDrag, 1.0f);
    EXPECT_FALSE(body->UseGravity);
    EXPECT_TRUE(body->IsKinematic);
    // The file gives the constraints as a plain bit mask: 112 is 16 + 32 + 64, and must equal
    // kFreezeRotation.
    EXPECT_EQ(body->Constraints, kFreezeRotation);
    EXPECT_EQ(o->GetComponent<BoxCollider>()->Center, Vec3(0, 0.5f, 0));
    EXPECT_EQ(o->GetComponent<BoxCollider>()->Size, Vec3(1, 2, 3));
    EXPECT_EQ(o->GetComponent<SphereCollider>()->Center, Vec3(1, 0, 0));
    EXPECT_EQ(o->GetComponent<SphereCollider>()->Radius, 0.25f);
  }
  // Defaults as constructed.
  Rigidbody fresh;
  // These defaults differ from the file's values above, so a setting that failed to load would be
  // noticed there.
  EXPECT_EQ(fresh.Mass, 1.0f);
  EXPECT_EQ(fresh.Drag, 0.0f);
  EXPECT_EQ(fresh.AngularDrag, 0.05f);
  EXPECT_TRUE(fresh.UseGravity);
  EXPECT_FALSE(fresh.IsKinematic);
  EXPECT_EQ(BoxCollider().Size, Vec3(1.0f));
  EXPECT_EQ(SphereCollider().Radius, 0.5f);
}

}  // namespace
}  // namespace kelvaron
