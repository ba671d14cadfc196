// Rotations: the engine's handedness, Euler order and the quaternion helpers built on them.
#include <gtest/gtest.h>

#include "core/math_ops.hpp"

namespace kelvaron::math {
namespace {

constexpr float kTol = 1e-5f;

void ExpectVecNear(const Vec3& actual, const Vec3& expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol)
      << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Same rotation (q and -q are the same rotation).
void ExpectSameRotation(const Quat& a, const Quat& b, float degrees = 1e-3f) {
  EXPECT_LT(Angle(a, b), degrees) << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z
                                  << ") vs (" << b.w << ", " << b.x << ", " << b.y << ", " << b.z
                                  << ")";
}

TEST(MathRotation, EulerAnglesFollowTheHandednessRuleAndOrder) {
  const Vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  const struct {
    Vec3 euler, in, out;
  } cases[] = {
      {{0, 90, 0}, Z, X},    // yaw turns +Z towards +X
      {{0, 90, 0}, X, -Z},   //
      {{90, 0, 0}, Z, -Y},   // pitch looks down
      {{90, 0, 0}, Y, Z},    //
      {{0, 0, 90}, X, Y},    // roll turns +X towards +Y
      {{-90, 0, 0}, Z, Y},   // negative pitch looks up
      {{90, 90, 0}, Z, -Y},  // X before Y: pitched down first, yaw leaves -Y alone
      {{90, 90, 0}, X, -Z},  //
      {{0, 90, 90}, X, Y},   // Z before Y: rolled to +Y first, yaw leaves it
      {{90, 0, 90}, X, Z},   // Z before X: rolled to +Y, then pitched to +Z
      {{0, 180, 0}, Z, -Z},  //
      {{30, 0, 0}, Z, {0, -0.5f, 0.8660254f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "euler " << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    ExpectVecNear(Rotate(Euler(c.euler), c.in), c.out);
    ExpectVecNear(Euler(c.euler) * c.in, c.out);
    // The matrix of the same rotation agrees with the quaternion.
    ExpectVecNear(MultiplyVector(Trs(Vec3(0), Euler(c.euler)), c.in), c.out);
  }
  ExpectVecNear(AngleAxis(90, Vec3(0, 3, 0)) * Z, X);
  ExpectVecNear(AngleAxis(-90, Y) * Z, -X);
  ExpectSameRotation(AngleAxis(5, Vec3(0)), Identity());
  ExpectSameRotation(Euler(10, 20, 30), AngleAxis(20, Y) * AngleAxis(10, X) * AngleAxis(30, Z));
}

TEST(MathRotation, EulerRoundTripsAwayFromThePoles) {
  const Vec3 cases[] = {{0, 0, 0},         {10, 20, 30},        {-10, -20, -30}, {45, 180, 270},
                        {359.9f, 10, 350}, {-60, 400, -720},    {89, 123, 77},   {-89, 300, 5},
                        {0, 359.999f, 0},  {12.5f, 0.001f, 180}};
  for (const Vec3& in : cases) {
    SCOPED_TRACE(testing::Message() << in.x << " " << in.y << " " << in.z);
    const Vec3 out = EulerAngles(Euler(in));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(out[i], 0.0f);
      EXPECT_LT(out[i], 360.0f);
      EXPECT_NEAR(DeltaAngle(out[i], in[i]), 0.0f, 2e-3f) << "component " << i;
    }
    ExpectSameRotation(Euler(out), Euler(in));
  }
}

TEST(MathRotation, EulerRoundTripsAtAndNearThePoles) {
  // At and near +-90 degrees of pitch, yaw and roll nearly share an axis: each alone is
  // ill-conditioned, but the rotation and the pitch survive the round trip.
  const Vec3 cases[] = {{90, 30, 20},       {-90, 30, 20},       {89.99f, 30, 20},
                        {90.01f, 30, 20},   {-89.999f, 123, 77}, {270.001f, 5, 5},
                        {89.9999f, 200, 0}, {90, 0, 0},          {270, 180, 180}};
  for (const Vec3& in : cases) {
    SCOPED_TRACE(testing::Message() << in.x << " " << in.y << " " << in.z);
    const Quat q = Euler(in);
    const Vec3 out = EulerAngles(q);
    ExpectSameRotation(Euler(out), q, 2e-2f);
    // The pitch is reported in [-90, 90]: 90.01 reads as 89.99 with yaw and roll turned half way.
    const float pitch = WrapAngle180(in.x);
    const float folded = pitch > 90 ? 180 - pitch : (pitch < -90 ? -180 - pitch : pitch);
    EXPECT_NEAR(WrapAngle180(out.x), folded, 1e-2f);
    for (int i = 0; i < 3; ++i) EXPECT_LT(out[i], 360.0f);
  }
  // Exactly at the poles everything turns about one axis, reported as yaw with no roll: looking
  // down the yaw is y - z, looking up it is y + z.
  ExpectVecNear(EulerAngles(Euler(90, 30, 20)), {90, 10, 0}, 1e-3f);
  ExpectVecNear(EulerAngles(Euler(-90, 30, 20)), {270, 50, 0}, 1e-3f);
}

TEST(MathRotation, LookRotation) {
  const struct {
    Vec3 forward, up;
  } cases[] = {
      {{0, 0, 1}, {0, 1, 0}},    {{1, 0, 0}, {0, 1, 0}},  {{0, -1, 1}, {0, 1, 0}},
      {{0, 0, -1}, {0, 1, 0}},   {{3, 2, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 1, 0}},    {{0, 1, 0}, {0, 1, 0}},  {{0, -2, 0}, {0, 1, 0}},
      {{0.2f, 5, 0}, {0, 1, 0}}, {{1, 1, 1}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "forward " << c.forward.x << " " << c.forward.y << " " << c.forward.z << " up "
                 << c.up.x << " " << c.up.y << " " << c.up.z);
    const Quat q = LookRotation(c.forward, c.up);
    const Vec3 f = glm::normalize(c.forward);
    ExpectVecNear(q * Vec3(0, 0, 1), f);
    const Vec3 up = q * Vec3(0, 1, 0);
    EXPECT_NEAR(glm::dot(up, f), 0.0f, kTol);
    // Up is the unit vector perpendicular to forward that is closest to the requested up.
    const Vec3 wanted = ProjectOnPlane(c.up, f);
    if (glm::length(wanted) > 1e-3f) ExpectVecNear(up, glm::normalize(wanted));
    // Right, up and forward form a left-handed frame.
    ExpectVecNear(q * Vec3(1, 0, 0), glm::cross(up, f));
  }
  EXPECT_NEAR(EulerAngles(LookRotation({1, 0, 0})).y, 90, 1e-3f);
  ExpectVecNear(EulerAngles(LookRotation({0, -1, 1})), {45, 0, 0}, 1e-3f);
  ExpectSameRotation(LookRotation({0, 0, 0}), Identity());
  ExpectSameRotation(LookRotation({0, 0, 1e-20f}), Identity());
}

TEST(MathRotation, FromToRotation) {
  const struct {
    Vec3 from, to;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}},
      {{0, 0, 1}, {0, 0, -1}},
      {{0, 1, 0}, {0, -1, 0}},
      {{1, 0, 0}, {-1, 0, 0}},
      {{1, 2, 3}, {-2, -4, -6}},
      {{1, 2, 3}, {2, 4, 6}},
      {{0, 0, 1}, {1e-4f, 0, -1}},
      {{0, 0, 2}, {1, 1, 0}},
      {{0.3f, -0.5f, 0.8f}, {0.9f, 0.1f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from.x << " " << c.from.y << " " << c.from.z
                                    << " to " << c.to.x << " " << c.to.y << " " << c.to.z);
    const Quat q = FromToRotation(c.from, c.to);
    ExpectVecNear(q * glm::normalize(c.from), glm::normalize(c.to));
    // The shortest rotation turns by exactly the angle between the two.
    EXPECT_NEAR(Angle(Identity(), q), Angle(c.from, c.to), 1e-3f);
  }
  // A horizontal flip turns about the vertical, so up stays up.
  ExpectVecNear(FromToRotation({0, 0, 1}, {0, 0, -1}) * Vec3(0, 1, 0), {0, 1, 0});
  ExpectSameRotation(FromToRotation({0, 0, 0}, {1, 0, 0}), Identity());
}

TEST(MathRotation, InterpolationAngleAndInverse) {
  const Quat a = Euler(10, 20, 30);
  const Quat b = Euler(-40, 100, 5);
  const Quat yaw90 = AngleAxis(90, Vec3(0, 1, 0));
  ExpectSameRotation(Slerp(Identity(), yaw90, 0.5f), AngleAxis(45, Vec3(0, 1, 0)));
  ExpectSameRotation(Slerp(Identity(), yaw90, 2.0f), yaw90);
  ExpectSameRotation(SlerpUnclamped(Identity(), yaw90, 2.0f), AngleAxis(180, Vec3(0, 1, 0)));
  // The shorter arc, whichever sign the target has.
  ExpectSameRotation(Slerp(Identity(), -yaw90, 0.5f), AngleAxis(45, Vec3(0, 1, 0)));
  ExpectSameRotation(Nlerp(Identity(), -yaw90, 0.5f), AngleAxis(45, Vec3(0, 1, 0)));
  ExpectSameRotation(Nlerp(a, b, 1.7f), b);
  ExpectSameRotation(Slerp(a, b, 0), a);
  EXPECT_NEAR(Angle(a, Slerp(a, b, 0.25f)), 0.25f * Angle(a, b), 1e-3f);

  EXPECT_NEAR(Angle(Identity(), yaw90), 90, 1e-4f);
  EXPECT_NEAR(Angle(Identity(), -yaw90), 90, 1e-4f);
  EXPECT_NEAR(Angle(Identity(), AngleAxis(270, Vec3(1, 0, 0))), 90, 1e-4f);
  EXPECT_NEAR(Angle(a, AngleAxis(0.01f, Vec3(0, 0, 1)) * a), 0.01f, 1e-4f);

  ExpectSameRotation(RotateTowards(Identity(), yaw90, 30), AngleAxis(30, Vec3(0, 1, 0)));
  ExpectSameRotation(RotateTowards(Identity(), yaw90, 200), yaw90);
  ExpectSameRotation(RotateTowards(a, a, 5), a);

  ExpectSameRotation(a * Inverse(a), Identity());
  ExpectVecNear(Inverse(b) * (b * Vec3(1, 2, 3)), {1, 2, 3});

  float angle = 0;
  Vec3 axis;
  ToAngleAxis(AngleAxis(123, Vec3(1, 2, 3)), angle, axis);
  EXPECT_NEAR(angle, 123, 1e-3f);
  ExpectVecNear(axis, glm::normalize(Vec3(1, 2, 3)));
  ToAngleAxis(Identity(), angle, axis);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(axis, Vec3(1, 0, 0));
}

}  // namespace
}  // namespace kelvaron::math
