// Ray casts: the nearest collider with its point and normal, every collider along the ray, layer
// masks and distance limits.
#include "engine/physics/physics_layers.hpp"
#include "physics_fixture.hpp"

namespace kelvaron::testing {
namespace {

class RaycastTest : public PhysicsTest {
 protected:
  // Along +x: a box face at x = 2, a sphere from x = 4.5 to 5.5, a box face at x = 8.
  void SetUp() override {
    _near = StaticBox("Near", {2.5f, 0, 0}, {1, 1, 1});
    _sphere = Create("Sphere");
    _sphere->GetTransform().SetPosition({5, 0, 0});
    _sphere->AddComponent<SphereCollider>()->Radius = 0.5f;
    _far = DynamicBox("Far", {8.5f, 0, 0}, {1, 1, 1});
    _far->GetComponent<Rigidbody>()->UseGravity = false;
  }
  SceneObject *_near = nullptr, *_sphere = nullptr, *_far = nullptr;
  const Ray _ray{{0, 0.1f, 0.2f}, {1, 0, 0}};
};

TEST_F(RaycastTest, HitsTheNearestColliderWithPointAndNormal) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(_ray, hit));
  EXPECT_EQ(hit.Object(), _near);
  EXPECT_EQ(hit.GetRigidbody(), nullptr);
  EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(hit.point, Vec3(2, 0.1f, 0.2f)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(hit.normal, Vec3(-1, 0, 0)), 0.0f, 1e-4f);
  EXPECT_EQ(hit.triangleIndex, -1);

  // The sphere's normal points out of it at the hit, towards the ray's origin side.
  ASSERT_TRUE(Physics::Raycast(Ray({3.5f, 0.3f, 0}, {1, 0, 0}), hit));
  EXPECT_EQ(hit.Object(), _sphere);
  Vec3 expected = Vec3(5 - std::sqrt(0.25f - 0.09f), 0.3f, 0);
  EXPECT_NEAR(glm::distance(hit.point, expected), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(hit.normal, glm::normalize(expected - Vec3(5, 0, 0))), 0.0f, 1e-4f);

  // From inside a collider, the ray does not see that one.
  ASSERT_TRUE(Physics::Raycast(Ray({2.5f, 0, 0}, {1, 0, 0}), hit));
  EXPECT_EQ(hit.Object(), _sphere);

  // A rotated box: the normal turns with it.
  _near->GetTransform().SetRotation(glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)));
  ASSERT_TRUE(Physics::Raycast(_ray, hit));
  Vec3 face = _near->GetTransform().Rotation() * Vec3(-1, 0, 0);
  EXPECT_NEAR(glm::distance(hit.normal, face), 0.0f, 1e-4f);
}

TEST_F(RaycastTest, RaycastAllReturnsEveryColliderNearestFirst) {
  std::vector<RaycastHit> hits = Physics::RaycastAll(_ray);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].Object(), _near);
  EXPECT_EQ(hits[1].Object(), _sphere);
  EXPECT_EQ(hits[2].Object(), _far);
  EXPECT_EQ(hits[2].GetRigidbody(), _far->GetComponent<Rigidbody>());
  EXPECT_NEAR(hits[2].distance, 8.0f, 1e-4f);
  // One hit per collider, its nearest: not the far faces of the boxes.
  EXPECT_NEAR(hits[1].distance, 5 - std::sqrt(0.25f - 0.05f), 1e-3f);
}

TEST_F(RaycastTest, LayerMasksAndDistancesSelectColliders) {
  _near->SetLayer(8);
  _sphere->SetLayer(LayerMask::kIgnoreRaycastLayer);
  RaycastHit hit;
  struct Case {
    int mask;
    float maxDistance;
    const SceneObject* expected;
  } cases[] = {
      {LayerMask::kEverything, Physics::kInfinity, _near},
      {~LayerMask::Of(8), Physics::kInfinity, _sphere},
      {~LayerMask::Of(8) & LayerMask::kDefaultRaycastLayers, 7.9f, nullptr},
      {LayerMask::Of(LayerMask::kIgnoreRaycastLayer), Physics::kInfinity, _sphere},
      {LayerMask::Of(8), 1.9f, nullptr},
      {LayerMask::Of(8), 2.1f, _near},
      {0, Physics::kInfinity, nullptr},
  };
  for (const Case& c : cases) {
    bool found = Physics::Raycast(_ray, hit, c.maxDistance, c.mask);
    EXPECT_EQ(found ? hit.Object() : nullptr, c.expected) << "mask " << c.mask;
  }
  // The default mask leaves out "Ignore Raycast".
  ASSERT_TRUE(Physics::Raycast(Ray({4, 0, 0}, {1, 0, 0}), hit));
  EXPECT_EQ(hit.Object(), _far);
  EXPECT_EQ(Physics::RaycastAll(_ray, Physics::kInfinity, LayerMask::Of(8)).size(), 1u);
}

TEST_F(RaycastTest, LayersOfABodysPartsCountOneByOne) {
  // A second box on a child of the far body, on its own layer, in front of the body's own box.
  SceneObject* shield = Create("Shield");
  shield->GetTransform().SetParent(&_far->GetTransform(), false);
  shield->GetTransform().SetLocalPosition({-1.5f, 0, 0});
  shield->AddComponent<BoxCollider>()->Size = {0.2f, 1, 1};
  shield->SetLayer(9);
  RaycastHit hit;
  const Ray ray({3.5f, 0.3f, 0.2f}, {1, 0, 0});  // past the near box, above the sphere's top
  _sphere->SetActive(false);
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_EQ(&hit.GetCollider()->GetObject(), shield);
  EXPECT_EQ(hit.Object(), _far);
  EXPECT_NEAR(hit.distance, 3.4f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast(ray, hit, Physics::kInfinity, ~LayerMask::Of(9)));
  EXPECT_EQ(&hit.GetCollider()->GetObject(), _far);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

TEST_F(RaycastTest, RaysSeeCollidersAsTheyAreNow) {
  RaycastHit hit;
  // Added, moved and resized since the last step.
  SceneObject* wall = StaticBox("Wall", {1, 0, 0}, {0.2f, 1, 1});
  ASSERT_TRUE(Physics::Raycast(_ray, hit));
  EXPECT_EQ(hit.Object(), wall);
  wall->GetTransform().SetPosition({1.5f, 0, 0});
  wall->GetComponent<BoxCollider>()->Size = {0.4f, 1, 1};
  ASSERT_TRUE(Physics::Raycast(_ray, hit));
  EXPECT_NEAR(hit.distance, 1.3f, 1e-4f);
  // Disabled, deactivated or destroyed colliders are gone.
  wall->GetComponent<BoxCollider>()->SetEnabled(false);
  ASSERT_TRUE(Physics::Raycast(_ray, hit));
  EXPECT_EQ(hit.Object(), _near);
  _near->SetActive(false);
  ASSERT_TRUE(Physics::Raycast(_ray, hit));
  EXPECT_EQ(hit.Object(), _sphere);
  engine.Destroy(_sphere);
  ASSERT_TRUE(Physics::Raycast(_ray, hit));
  EXPECT_EQ(hit.Object(), _far);
}

TEST_F(RaycastTest, DegenerateRaysHitNothing) {
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 0}), hit));
  EXPECT_FALSE(Physics::Raycast(_ray, hit, 0.0f));
  EXPECT_FALSE(Physics::Raycast(_ray, hit, -1.0f));
  EXPECT_FALSE(Physics::Raycast(_ray, hit, std::nanf("")));
  EXPECT_FALSE(Physics::Raycast(Ray({std::nanf(""), 0, 0}, {1, 0, 0}), hit));
  EXPECT_TRUE(Physics::RaycastAll(Ray({0, 5, 0}, {1, 0, 0})).empty());
}

}  // namespace
}  // namespace kelvaron::testing
