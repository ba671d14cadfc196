// Transform hierarchy math checked against the matrices of core/math_ops: world matrices, world
// poses through rotated and scaled parents, reparenting, Euler angles and the directions.
#include <gtest/gtest.h>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron {
namespace {

// The tolerance is absolute and applies to each component on its own. Checks on Euler angles pass
// a wider 1e-3.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Matrices are indexed by column first, then row, and a failure prints the pair in that order.
void ExpectNear(const Mat4& a, const Mat4& b, float tolerance = 1e-4f) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << c << "," << r;
}

// The same rotation: q and -q both count.
void ExpectSameRotation(const Quat& a, const Quat& b) {
  // The angle between two quaternions is near zero for either sign, while comparing the four
  // components would reject -q.
  EXPECT_NEAR(math::Angle(a, b), 0.0f, 0.05f);
}

class TransformTest : public testing::EngineFixture {
 protected:
  // root -> middle -> leaf, each with its own position, rotation and (uniform) scale.
  TransformTest() {
    root = &Create("Root")->GetTransform();
    middle = &Create("Middle")->GetTransform();
    leaf = &Create("Leaf")->GetTransform();
    // Passing false leaves the local pose alone, and the local values are set after the links are
    // made, so each transform holds exactly the numbers below.
    middle->SetParent(root, false);
    leaf->SetParent(middle, false);
    root->SetLocalPosition({1, 2, 3});
    root->SetLocalRotation(math::Euler(10, 40, 5));
    // Uniform scales keep the world matrix free of shear; a non-uniform scale above a rotated
    // child could not be split back into position, rotation and scale.
    root->SetLocalScale(Vec3(2.0f));
    middle->SetLocalPosition({0, 1, -2});
    middle->SetLocalRotation(math::Euler(-30, 0, 20));
    middle->SetLocalScale(Vec3(0.5f));
    leaf->SetLocalPosition({0.5f, 0, 1});
    leaf->SetLocalRotation(math::Euler(0, 90, 0));
  }
  // The reference to test against. It climbs to the root and multiplies each parent on the left,
  // so for the leaf it gives root * middle * leaf. It reads only local values and parent links,
  // which keeps it independent of the world values under test.
  Mat4 Expected(const Transform& t) const {
    Mat4 m = math::Trs(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    return t.Parent() ? Expected(*t.Parent()) * m : m;
  }
  Transform* root;
  Transform* middle;
  Transform* leaf;
};

TEST_F(TransformTest, WorldMatricesAndPosesComposeTheLocalTrsMatrices) {
  const Mat4 world = Expected(*leaf);
  ExpectNear(leaf->LocalToWorldMatrix(), world);
  ExpectNear(leaf->WorldToLocalMatrix(), math::Inverse(world));
  ExpectNear(leaf->Position(), math::ExtractPosition(world));
  ExpectSameRotation(leaf->Rotation(),
                     root->LocalRotation() * middle->LocalRotation() * leaf->LocalRotation());
  // The scales along the chain cancel out: 2 * 0.5 * 1 = 1.
  ExpectNear(leaf->LossyScale(), Vec3(1.0f));

  const Vec3 p(0.3f, -1.2f, 2.5f);
  // A point takes rotation, scale and translation; a vector, checked further down, takes no
  // translation.
  ExpectNear(leaf->TransformPoint(p), math::MultiplyPoint3x4(world, p));
  ExpectNear(leaf->InverseTransformPoint(leaf->TransformPoint(p)), p);
  ExpectNear(leaf->TransformVector(p), math::MultiplyVector(world, p));
  // Directions ignore scale.
  ExpectNear(middle->TransformDirection(p), middle->Rotation() * p);
  ExpectNear(middle->InverseTransformDirection(middle->TransformDirection(p)), p);
  ExpectNear(leaf->Forward(), leaf->Rotation() * Vec3(0, 0, 1));
  ExpectNear(leaf->Up(), leaf->Rotation() * Vec3(0, 1, 0));
  ExpectNear(leaf->Right(), leaf->Rotation() * Vec3(1, 0, 0));
}

TEST_F(TransformTest, SettingTheWorldPoseUnderAParentReadsBackAndMovesOnlyTheLocalPose) {
  const Vec3 target(-4, 0.5f, 7);
  const Quat rotation = math::Euler(25, -60, 15);
  leaf->SetPositionAndRotation(target, rotation);
  ExpectNear(leaf->Position(), target);
  ExpectSameRotation(leaf->Rotation(), rotation);
  // Rebuilds the world position from the local values, so a correct world position reported over a
  // wrong local pose would still fail.
  ExpectNear(math::ExtractPosition(Expected(*leaf)), target);
  ExpectNear(leaf->LocalPosition(), middle->InverseTransformPoint(target));

  leaf->SetEulerAngles({0, 45, 0});
  ExpectNear(leaf->EulerAngles(), {0, 45, 0}, 1e-3f);
  // The second argument selects world axes; without it the step follows the transform's own axes.
  // After the 45 degree yaw, forward is about (0.707, 0, 0.707), so the two steps end near
  // (-3.293, 0.5, 8.707).
  leaf->Translate({0, 0, 1}, true);
  ExpectNear(leaf->Position(), target + Vec3(0, 0, 1));
  leaf->Translate({0, 0, 1});  // along its own forward
  ExpectNear(leaf->Position(), target + Vec3(0, 0, 1) + leaf->Forward());
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOneAsAsked) {
  const Mat4 before = leaf->LocalToWorldMatrix();
  // Skipping over middle changes the parent's frame, so keeping the world pose means that new
  // local values must be worked out.
  leaf->SetParent(root, true);
  ExpectNear(leaf->LocalToWorldMatrix(), before);
  EXPECT_EQ(leaf->Parent(), root);
  EXPECT_EQ(middle->ChildCount(), 0);

  // Without a parent the local and world poses are the same, which is why the old local position
  // is expected as the world position below.
  const Vec3 local = leaf->LocalPosition();
  leaf->SetParent(nullptr, false);
  // Without keeping the world pose, the local pose stays.
  ExpectNear(leaf->Position(), local);
  EXPECT_EQ(leaf->Root(), leaf);

  // A parent cannot become its own descendant's child.
  root->SetParent(middle);
  // The request would close a loop, since middle already hangs under root. It is refused and both
  // links stay as they were.
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_TRUE(middle->IsChildOf(root));
}

TEST_F(TransformTest, EulerAnglesAreReportedIn0To360) {
  struct Case {
    Vec3 given, reported;
  };
  // Negative angles come back with 360 added (-30 as 330, -5 as 355) and 370 comes back as 10. At
  // a pitch of -90 yaw and roll turn about the same axis, so their split is not unique; the first
  // case fixes it at zero for both.
  for (const Case& c : {Case{{-90, 0, 0}, {270, 0, 0}}, Case{{0, -30, 0}, {0, 330, 0}},
                        Case{{10, 370, -5}, {10, 10, 355}}, Case{{45, 90, 0}, {45, 90, 0}}}) {
    leaf->SetLocalEulerAngles(c.given);
    ExpectNear(leaf->LocalEulerAngles(), c.reported, 1e-3f);
    ExpectSameRotation(leaf->LocalRotation(), math::Euler(c.given));
  }
}

TEST_F(TransformTest, LookAtAndRotateAroundMatchTheMathRotations) {
  Transform& t = Create("Looker")->GetTransform();
  t.SetPosition({1, 1, 1});
  t.LookAt({4, 5, 1});
  // From (1, 1, 1) to (4, 5, 1) is (3, 4, 0) with length 5, so forward is (0.6, 0.8, 0).
  ExpectNear(t.Forward(), math::Normalized(Vec3(3, 4, 0)));
  ExpectSameRotation(t.Rotation(), math::LookRotation(Vec3(3, 4, 0)));

  t.SetPosition({2, 0, 0});
  // Clears the rotation left by LookAt, so that the orbit starts from a known pose.
  t.SetRotation(math::Identity());
  t.RotateAround({0, 0, 0}, {0, 1, 0}, 90);
  ExpectNear(t.Position(), math::AngleAxis(90, {0, 1, 0}) * Vec3(2, 0, 0));
  ExpectNear(t.Position(), {0, 0, -2});  // positive yaw turns +X towards -Z
}

TEST_F(TransformTest, ChildrenAreFoundByPathAndLeaveTheirParentWhenDestroyed) {
  EXPECT_EQ(root->Find("Middle/Leaf"), leaf);
  EXPECT_EQ(root->Find("Leaf"), nullptr) << "paths go one level at a time";
  Transform& second = Create("Second")->GetTransform();
  second.SetParent(middle);
  // A new child is appended after the leaf, so it starts at index 1 and moves to 0 once the leaf
  // is gone. The removal shows right after Destroy, with no frame in between.
  EXPECT_EQ(second.SiblingIndex(), 1);
  engine.Destroy(&leaf->Object());
  EXPECT_EQ(middle->ChildCount(), 1);
  EXPECT_EQ(middle->Child(0), &second);
  EXPECT_EQ(second.SiblingIndex(), 0);
}

}  // namespace
}  // namespace kelvaron
