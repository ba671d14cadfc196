// Physics components register with the engine's simulation while they are enabled, and the
// Physics facade forwards to it.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/sphere_collider.hpp"

namespace kelvaron {
namespace {

// Keeps what is registered; every ray hits its first collider at the ray's origin.
class FakeScene : public PhysicsScene {
 public:
  // Stores the address without owning the body and without looking for duplicates, so a second
  // registration shows up as an extra entry.
  void AddRigidbody(Rigidbody& b) override { bodies.push_back(&b); }
  // Erases every equal pointer, so one removal would also hide a double registration. Tests
  // therefore have to check the lists before removing.
  void RemoveRigidbody(Rigidbody& b) override { std::erase(bodies, &b); }
  void AddCollider(Collider& c) override { colliders.push_back(&c); }
  void RemoveCollider(Collider& c) override { std::erase(colliders, &c); }
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, int mask) override {
    // Recorded before the test for no colliders, so a miss leaves its arguments behind too.
    lastMask = mask;
    lastDistance = maxDistance;
    if (colliders.empty()) return std::nullopt;
    RaycastHit hit;
    hit.point = ray.origin;
    hit.collider = colliders.front();
    return hit;
  }
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float d, int mask) override {
    auto hit = Raycast(ray, d, mask);
    // The same hit twice, so that a caller can tell this path from a single Raycast by the count.
    return hit ? std::vector<RaycastHit>{*hit, *hit} : std::vector<RaycastHit>{};
  }
  Vec3 Gravity() const override { return gravity; }
  void SetGravity(const Vec3& g) override { gravity = g; }

  std::vector<Rigidbody*> bodies;
  std::vector<Collider*> colliders;
  Vec3 gravity{0, -1, 0};
  int lastMask = 0;
  float lastDistance = 0;
};

class PhysicsSceneTest : public ::testing::Test {
 protected:
  PhysicsSceneTest() { engine.CreateScene("Test"); }
  // Members are destroyed in reverse order of declaration. Swapping these two would let the engine
  // call a scene that is already gone.
  FakeScene scene;  // outlives the engine, whose shutdown unregisters what is left
  Engine engine;
};

TEST_F(PhysicsSceneTest, ComponentsTakePartWhileEnabledAndActive) {
  engine.Provide<PhysicsScene>(&scene);
  SceneObject* o = engine.CreateObject("Body");
  auto* body = o->AddComponent<Rigidbody>();
  auto* box = o->AddComponent<BoxCollider>();
  // Comparing whole lists checks both that the component is there and that it was registered once.
  EXPECT_EQ(scene.bodies, std::vector<Rigidbody*>{body});
  EXPECT_EQ(scene.colliders, std::vector<Collider*>{box});

  box->SetEnabled(false);
  EXPECT_TRUE(scene.colliders.empty());
  // Enabled again first, so that the empty list after SetActive(false) is the work of the object's
  // state and not of the collider's own flag.
  box->SetEnabled(true);
  o->SetActive(false);
  EXPECT_TRUE(scene.bodies.empty());
  EXPECT_TRUE(scene.colliders.empty());
  o->SetActive(true);
  EXPECT_EQ(scene.bodies.size(), 1u);
  EXPECT_EQ(scene.colliders.size(), 1u);

  // Unregistering happens within Destroy as seen from here: no frame runs before the lists are
  // checked.
  engine.Destroy(o);
  EXPECT_TRUE(scene.bodies.empty());
  EXPECT_TRUE(scene.colliders.empty());
}

// The facade's calls name no engine, so they have to find the fixture's engine as the current one.
TEST_F(PhysicsSceneTest, FacadeForwardsToTheCurrentEnginesScene) {
  // Without a simulation: nothing to hit, default gravity.
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_TRUE(Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1})).empty());
  // With no simulation to hold it the value is dropped, and the default is still what reads back.
  Physics::SetGravity({1, 2, 3});
  EXPECT_EQ(Physics::Gravity(), Physics::kDefaultGravity);

  engine.Provide<PhysicsScene>(&scene);
  SceneObject* o = engine.CreateObject("Target");
  o->AddComponent<SphereCollider>();
  // The fake puts the hit at the ray's origin, so the point (1, 2, 3) shows that ray and result
  // both passed through unchanged.
  ASSERT_TRUE(Physics::Raycast(Ray({1, 2, 3}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.Object(), o);
  EXPECT_EQ(hit.point, Vec3(1, 2, 3));
  EXPECT_EQ(scene.lastMask, LayerMask::kDefaultRaycastLayers);
  EXPECT_EQ(scene.lastDistance, Physics::kInfinity);
  // This form has no hit to fill in. Distance and mask are given here, where the call above left
  // them to their defaults.
  EXPECT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), 5.0f, LayerMask::Of(3)));
  EXPECT_EQ(scene.lastMask, 1 << 3);
  EXPECT_EQ(scene.lastDistance, 5.0f);
  EXPECT_EQ(Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1})).size(), 2u);
  Physics::SetGravity({0, -3, 0});
  EXPECT_EQ(Physics::Gravity(), Vec3(0, -3, 0));
}

TEST(LayerMaskTest, BitsOfLayers) {
  EXPECT_EQ(LayerMask::Of(0), 1);
  // Bit 31 is the sign bit, so this mask is negative. A membership test written as "greater than
  // zero" would miss layer 31.
  EXPECT_EQ(LayerMask::Of(31), std::numeric_limits<int>::min());
  // Layers outside 0 to 31 give an empty mask. Shifting an int by such a count is undefined in
  // C++, so they need a case of their own.
  EXPECT_EQ(LayerMask::Of(32), 0);
  EXPECT_EQ(LayerMask::Of(-1), 0);
  EXPECT_TRUE(LayerMask::Contains(LayerMask::kEverything, 31));
  // Even the mask with every layer holds only 0 to 31.
  EXPECT_FALSE(LayerMask::Contains(LayerMask::kEverything, 40));
  EXPECT_FALSE(LayerMask::Contains(LayerMask::kDefaultRaycastLayers, 2));
  EXPECT_TRUE(LayerMask::Contains(LayerMask::kDefaultRaycastLayers, 0));
}

}  // namespace
}  // namespace kelvaron
