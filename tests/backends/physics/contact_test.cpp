// Contact begin: once per new pair of touching colliders, on the components of both objects.
#include "physics_fixture.hpp"

namespace kelvaron::testing {
namespace {

TEST_F(PhysicsTest, ContactBeginFiresOncePerNewPairOnBothObjects) {
  SceneObject* floor = Floor();
  auto* floorLog = floor->AddComponent<ContactRecorder>();
  SceneObject* box = DynamicBox("Box", {0, 0.6f, 0}, Vec3(0.1f));
  auto* boxLog = box->AddComponent<ContactRecorder>();
  // The box is 0.1 high, so from a centre at 0.6 its underside falls 0.55: sqrt(2 * 9.81 * 0.55)
  // is about 3.28 m/s.
  const float impact = std::sqrt(2 * 9.81f * 0.55f);

  // Long enough to include the rest after landing, so a contact reported again while lying still
  // or falling asleep would show up as a second entry.
  Frames(150);  // falls, lands, settles, sleeps
  ASSERT_EQ(boxLog->contacts.size(), 1u);
  ASSERT_EQ(floorLog->contacts.size(), 1u);
  const Contact& onBox = boxLog->contacts[0];
  const Contact& onFloor = floorLog->contacts[0];
  EXPECT_EQ(onBox.thisCollider.Get(), box->GetComponent<BoxCollider>());
  EXPECT_EQ(onBox.otherCollider.Get(), floor->GetComponent<BoxCollider>());
  EXPECT_EQ(onBox.OtherObject(), floor);
  // The floor has no rigidbody, so the reference is empty; seen from the floor, the box's body is
  // filled in.
  EXPECT_FALSE(onBox.otherRigidbody);
  EXPECT_EQ(onFloor.OtherObject(), box);
  EXPECT_EQ(onFloor.otherRigidbody.Get(), box->GetComponent<Rigidbody>());
  // The floor comes up at the box as fast as the box fell.
  EXPECT_NEAR(onBox.relativeVelocity.y, impact, 0.15f);
  // Both sides describe the same impact from opposite ends, so the velocities cancel out, and the
  // normals below are mirrored likewise.
  EXPECT_NEAR(glm::length(onBox.relativeVelocity + onFloor.relativeVelocity), 0.0f, 1e-6f);
  ASSERT_FALSE(onBox.points.empty());
  for (const ContactPoint& p : onBox.points) {
    EXPECT_NEAR(p.point.y, 0.0f, 0.01f);
    EXPECT_NEAR(glm::distance(p.normal, Vec3(0, 1, 0)), 0.0f, 1e-3f);  // towards the box
  }
  EXPECT_NEAR(glm::distance(onFloor.points[0].normal, Vec3(0, -1, 0)), 0.0f, 1e-3f);

  // Lifted and dropped again, it is a new pair.
  box->GetTransform().SetPosition({0, 0.5f, 0});
  Frames(100);
  // The second entry may have made the vectors reallocate, so onBox and onFloor must not be read
  // from here on.
  EXPECT_EQ(boxLog->contacts.size(), 2u);
  EXPECT_EQ(floorLog->contacts.size(), 2u);
}

TEST_F(PhysicsTest, ContactsReachTheBodyObjectOfAChildCollider) {
  Floor();
  SceneObject* body = Create("Body");
  body->GetTransform().SetPosition({0, 0.3f, 0});
  // The body has no collider of its own; what it hears comes through its children.
  body->AddComponent<Rigidbody>();
  auto* bodyLog = body->AddComponent<ContactRecorder>();
  SceneObject* foot = Create("Foot");
  foot->GetTransform().SetParent(&body->GetTransform(), false);
  foot->GetTransform().SetLocalPosition({0.3f, 0, 0});
  foot->AddComponent<BoxCollider>()->Size = Vec3(0.1f);
  auto* footLog = foot->AddComponent<ContactRecorder>();
  // A second part that never touches anything.
  SceneObject* head = Create("Head");
  head->GetTransform().SetParent(&body->GetTransform(), false);
  head->GetTransform().SetLocalPosition({-0.3f, 0.5f, 0});
  head->AddComponent<SphereCollider>()->Radius = 0.05f;
  // The foot sits 0.3 off centre, so landing on it would tip the body over and could bring the
  // head down to the floor.
  body->GetComponent<Rigidbody>()->Constraints = kFreezeRotation;

  Frames(60);
  ASSERT_EQ(footLog->contacts.size(), 1u);
  ASSERT_EQ(bodyLog->contacts.size(), 1u);
  EXPECT_EQ(footLog->contacts[0].thisCollider.Get(), foot->GetComponent<BoxCollider>());
  // The body's copy still names the foot's collider, which tells a listener on the body which part
  // was hit.
  EXPECT_EQ(bodyLog->contacts[0].thisCollider.Get(), foot->GetComponent<BoxCollider>());
}

// Destroys whatever touches its object.
class Crusher : public Component {
 public:
  void OnContactBegin(const Contact& contact) override {
    ++count;
    // Destroys the other object from inside the hook, while contacts are still being reported.
    GetEngine().Destroy(contact.OtherObject());
  }
  int count = 0;
};

TEST_F(PhysicsTest, ContactHooksMayDestroyWhatTheyTouch) {
  auto* crusher = Floor()->AddComponent<Crusher>();
  // Boxes 0.1 wide stand 0.3 apart, so they meet only the floor, and five contacts are expected.
  for (int i = 0; i < 5; ++i) DynamicBox("Box", {0.3f * i, 0.2f, 0}, Vec3(0.1f));
  Frames(60);
  EXPECT_EQ(crusher->count, 5);
  EXPECT_EQ(physics.Statistics().rigidbodies, 0);
  EXPECT_FALSE(log.Contains("failed"));
}

TEST_F(PhysicsTest, KinematicAndStaticCollidersDoNotTouch) {
  auto* floorLog = Floor()->AddComponent<ContactRecorder>();
  // Spans y from -0.2 to 0.3 and so overlaps the floor from the start; a contact is missing by
  // rule, not for lack of touching.
  SceneObject* platform = DynamicBox("Platform", {0, 0.05f, 0}, Vec3(0.5f));
  platform->GetComponent<Rigidbody>()->IsKinematic = true;
  auto* platformLog = platform->AddComponent<ContactRecorder>();
  // The control: the same box, dynamic and dropped from just above the floor, does touch it.
  SceneObject* control = DynamicBox("Control", {3, 0.3f, 0}, Vec3(0.5f));
  auto* controlLog = control->AddComponent<ContactRecorder>();
  Frames(20);
  EXPECT_TRUE(platformLog->contacts.empty());
  // Without this, the platform's empty log could simply mean that no contacts were reported at
  // all. The control starts 0.05 above the floor and well clear of the platform.
  ASSERT_FALSE(controlLog->contacts.empty());
  ASSERT_FALSE(floorLog->contacts.empty());
  for (const Contact& c : floorLog->contacts) EXPECT_EQ(c.OtherObject(), control);
}

}  // namespace
}  // namespace kelvaron::testing
