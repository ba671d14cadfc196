// Scalar and vector helpers: the arithmetic rules every component relies on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/math_ops.hpp"

namespace kelvaron::math {
namespace {

// Checks the free math functions, mostly through small tables of inputs and expected results that
// print the failing input. The tests share no state and can run in any order. Many rows sit on an
// edge, such as a half, a zero divisor, a zero vector, NaN or the seam of an angle range, because
// the functions promise a definite result there. Tolerances appear where float arithmetic may
// round.
TEST(MathScalar, RoundToIntSendsHalvesToEvenNeighbour) {
  // 0.5 and 2.5 go down to 0 and 2, while 1.5 and 3.5 go up to 2 and 4. 8388607.5 is the largest
  // float that still has a fraction.
  const struct {
    float in;
    int out;
  } cases[] = {{0.5f, 0},
               {1.5f, 2},
               {2.5f, 2},
               {3.5f, 4},
               {-0.5f, 0},
               {-1.5f, -2},
               {-2.5f, -2},
               {2.4999f, 2},
               {2.5001f, 3},
               {-2.5001f, -3},
               {7.0f, 7},
               {0.0f, 0},
               {8388607.5f, 8388608}};
  for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
  // Casting NaN or an out-of-range float to int is undefined in C++, so RoundToInt must return 0
  // or the nearest limit itself.
  EXPECT_EQ(RoundToInt(NAN), 0);
  EXPECT_EQ(RoundToInt(1e20f), INT_MAX);
  EXPECT_EQ(RoundToInt(-1e20f), INT_MIN);
  EXPECT_EQ(Round(-3.5f), -4.0f);
}

TEST(MathScalar, DivTruncTruncatesTowardZero) {
  // The last two rows are undefined with the plain operator: -INT_MIN does not fit an int and
  // comes back as INT_MIN, and division by zero gives 0.
  const struct {
    int a, b, q;
  } cases[] = {{7, 2, 3}, {-7, 2, -3}, {7, -2, -3}, {-7, -2, 3},
               {1, 3, 0}, {-1, 3, 0},  {6, 3, 2},   {INT_MIN, -1, INT_MIN},
               {5, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(DivTrunc(c.a, c.b), c.q) << c.a << " / " << c.b;
}

TEST(MathScalar, AngleWraps) {
  // The ranges are [0, 360) and (-180, 180], so -180 reads as 180. Adding 360 to -1e-8 rounds to
  // 360 in float, which must still come back below 360.
  const struct {
    float in, to360, to180;
  } cases[] = {{0, 0, 0},        {180, 180, 180},  {-180, 180, 180},        {360, 0, 0},
               {-90, 270, -90},  {450, 90, 90},    {540, 180, 180},         {-540, 180, 180},
               {181, 181, -179}, {-181, 179, 179}, {719.5f, 359.5f, -0.5f}, {-1e-8f, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(WrapAngle360(c.in), c.to360, 1e-4f) << c.in;
    EXPECT_NEAR(WrapAngle180(c.in), c.to180, 1e-4f) << c.in;
    EXPECT_GE(WrapAngle360(c.in), 0.0f);
    EXPECT_LT(WrapAngle360(c.in), 360.0f);
    EXPECT_GT(WrapAngle180(c.in), -180.0f);
    EXPECT_LE(WrapAngle180(c.in), 180.0f);
  }
  // 10 - 350 is -340, which wraps to 20, the shorter way round. An exact half turn counts as
  // positive.
  EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
  EXPECT_FLOAT_EQ(DeltaAngle(0, 180), 180);
}

TEST(MathScalar, InterpolationClampsAndSmooths) {
  EXPECT_FLOAT_EQ(Lerp(2, 4, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Lerp(2, 4, 1.5f), 4);
  EXPECT_FLOAT_EQ(Lerp(2, 4, -1), 2);
  EXPECT_FLOAT_EQ(LerpUnclamped(2, 4, 1.5f), 5);
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 3), 0.5f);
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 9), 1);
  // Reversed ends work: (3.5 - 4) / (2 - 4) is 0.25. Equal ends would divide by zero and give 0
  // instead.
  EXPECT_FLOAT_EQ(InverseLerp(4, 2, 3.5f), 0.25f);
  EXPECT_FLOAT_EQ(InverseLerp(3, 3, 3), 0);
  EXPECT_EQ(Lerp(Vec3(0), Vec3(2, 4, 6), 2.0f), Vec3(2, 4, 6));
  EXPECT_EQ(Lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));

  // The curve is 3u² - 2u³ on clamped u: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
  const struct {
    float u, s;
  } smooth[] = {{-1, 0}, {0, 0}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f},
                {1, 1},  {2, 1}};
  for (const auto& c : smooth) EXPECT_FLOAT_EQ(SmoothStep(c.u), c.s) << c.u;
  EXPECT_FLOAT_EQ(SmoothStep(10, 20, 0.25f), 11.5625f);
  EXPECT_FLOAT_EQ(SmoothStep(10, 20, 3), 20);

  EXPECT_EQ(Clamp(5, 0, 3), 3);
  EXPECT_FLOAT_EQ(Clamp(-0.5f, 0, 1), 0);
  EXPECT_FLOAT_EQ(Clamp01(0.3f), 0.3f);
}

TEST(MathScalar, RepeatPingPongMoveTowardsSign) {
  EXPECT_FLOAT_EQ(Repeat(7, 3), 1);
  EXPECT_FLOAT_EQ(Repeat(-1, 3), 2);
  EXPECT_FLOAT_EQ(Repeat(3, 3), 0);
  // -1e-9 + 3 rounds to 3 in float, yet the result has to stay below the length.
  EXPECT_LT(Repeat(-1e-9f, 3), 3.0f);
  EXPECT_FLOAT_EQ(PingPong(0.5f, 2), 0.5f);
  // The wave has a period of 4: it rises to 2, then falls, so 3 gives 4 - 3 = 1.
  EXPECT_FLOAT_EQ(PingPong(3, 2), 1);
  EXPECT_FLOAT_EQ(PingPong(4, 2), 0);
  EXPECT_FLOAT_EQ(PingPong(-0.5f, 2), 0.5f);

  EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(MoveTowards(0, -10, 3), -3);
  EXPECT_FLOAT_EQ(MoveTowards(9, 10, 3), 10);
  // The distance is 5, so a step of 2.5 covers half of each component.
  const Vec3 v = MoveTowards(Vec3(0), Vec3(3, 4, 0), 2.5f);
  EXPECT_NEAR(v.x, 1.5f, 1e-6f);
  EXPECT_NEAR(v.y, 2.0f, 1e-6f);
  EXPECT_EQ(MoveTowards(Vec3(1), Vec3(1.1f), 5), Vec3(1.1f));

  EXPECT_EQ(Sign(0), 1);
  EXPECT_EQ(Sign(-0.1f), -1);
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.0001f));
  // The tolerance shrinks with the operands, so near zero even 1e-10 counts as different.
  EXPECT_FALSE(Approximately(0.0f, 1e-10f));
}

TEST(MathVector, ProjectReflectAngle) {
  // The axis need not be unit length: the dot product 8 over the squared length 4 gives 2 times
  // the axis.
  EXPECT_EQ(Project(Vec3(3, 4, 5), Vec3(0, 2, 0)), Vec3(0, 4, 0));
  EXPECT_EQ(Project(Vec3(3, 4, 5), Vec3(0)), Vec3(0));
  EXPECT_EQ(ProjectOnPlane(Vec3(3, 4, 5), Vec3(0, 1, 0)), Vec3(3, 0, 5));
  EXPECT_EQ(Reflect(Vec3(1, -1, 0), Vec3(0, 1, 0)), Vec3(1, 1, 0));
  EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(0, 0, 5)), 90, 1e-5f);
  EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(-1, 0, 0)), 180, 1e-5f);
  // The cosine of so small an angle rounds to 1 in float, so an arccosine of it would return 0.
  EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(1, 1e-4f, 0)), 0.0057296f, 1e-6f);
  EXPECT_EQ(Angle(Vec3(0), Vec3(1, 0, 0)), 0);
  // Yaw of +Z towards +X is positive about +Y.
  EXPECT_NEAR(SignedAngle(Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)), 90, 1e-5f);
  EXPECT_NEAR(SignedAngle(Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, 1, 0)), -90, 1e-5f);
  EXPECT_EQ(Normalized(Vec3(1e-7f)), Vec3(0));
}

}  // namespace
}  // namespace kelvaron::math
