// TRS and camera matrices: points through transforms, views and projections into clip space.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math_ops.hpp"

namespace kelvaron::math {
namespace {

void ExpectVecNear(const Vec3& actual, const Vec3& expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol)
      << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST(MathMatrix, TrsScalesThenRotatesThenMoves) {
  const Vec3 p(1, 2, 3), s(2, 3, 4);
  const Quat q = Euler(20, 70, -30);
  const Mat4 m = Trs(p, q, s);
  const Vec3 v(0.5f, -1, 2);
  ExpectVecNear(MultiplyPoint3x4(m, v), p + q * (s * v));
  ExpectVecNear(MultiplyPoint(m, v), p + q * (s * v));
  ExpectVecNear(MultiplyVector(m, v), q * (s * v));
  ExpectVecNear(MultiplyPoint3x4(Inverse(m), MultiplyPoint3x4(m, v)), v);
  ExpectVecNear(ExtractPosition(m), p);
  ExpectVecNear(ExtractScale(m), s);
  EXPECT_LT(Angle(ExtractRotation(m), q), 1e-2f);
}

TEST(MathMatrix, ViewMatrixIsInverseCameraPose) {
  const Vec3 eye(2, 1.5f, -3);
  const Quat rot = LookRotation(Vec3(-2, -1.5f, 3));  // looking at the origin
  const Mat4 view = ViewMatrix(eye, rot);
  // The target lies straight ahead on +Z of the camera, at its distance.
  ExpectVecNear(MultiplyPoint3x4(view, Vec3(0)), Vec3(0, 0, glm::length(eye)));
  ExpectVecNear(MultiplyPoint3x4(view, eye), Vec3(0));
  // A point one metre to the camera's right reads as +X.
  ExpectVecNear(MultiplyPoint3x4(view, eye + rot * Vec3(1, 0, 0)), Vec3(1, 0, 0));
  const Mat4 pose = Trs(eye, rot);
  const Mat4 identity = view * pose;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(identity[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
}

TEST(MathMatrix, PerspectiveMapsNearFarAndCornersToClipCube) {
  const float fov = 60, aspect = 1.5f, n = 0.3f, f = 100;
  const Mat4 proj = Perspective(fov, aspect, n, f);
  const float tanHalf = std::tan(fov * 0.5f * kDeg2Rad);
  const struct {
    Vec3 view, ndc;
  } cases[] = {
      {{0, 0, n}, {0, 0, -1}},
      {{0, 0, f}, {0, 0, 1}},
      {{n * tanHalf * aspect, n * tanHalf, n}, {1, 1, -1}},
      {{-n * tanHalf * aspect, -n * tanHalf, n}, {-1, -1, -1}},
      {{f * tanHalf * aspect, -f * tanHalf, f}, {1, -1, 1}},
      {{-f * tanHalf * aspect, f * tanHalf, f}, {-1, 1, 1}},
  };
  for (const auto& c : cases) ExpectVecNear(MultiplyPoint(proj, c.view), c.ndc);
  // In between, NDC depth grows with distance and stays inside the cube; w is the view depth.
  float last = -1;
  for (float z : {0.5f, 1.0f, 5.0f, 50.0f}) {
    const float ndcZ = MultiplyPoint(proj, Vec3(0, 0, z)).z;
    EXPECT_GT(ndcZ, last);
    EXPECT_LT(ndcZ, 1);
    last = ndcZ;
    EXPECT_FLOAT_EQ((proj * Vec4(0.1f, 0.2f, z, 1)).w, z);
  }
  // Behind the camera is outside the clip volume (w < 0).
  EXPECT_LT((proj * Vec4(0, 0, -1, 1)).w, 0);
}

TEST(MathMatrix, OffCentreFrustumAndOrthographic) {
  const float l = -0.1f, r = 0.3f, b = -0.2f, t = 0.1f, n = 0.5f, f = 10;
  const Mat4 frustum = Frustum(l, r, b, t, n, f);
  ExpectVecNear(MultiplyPoint(frustum, {l, b, n}), {-1, -1, -1});
  ExpectVecNear(MultiplyPoint(frustum, {r, t, n}), {1, 1, -1});
  ExpectVecNear(MultiplyPoint(frustum, {l * f / n, t * f / n, f}), {-1, 1, 1});
  ExpectVecNear(MultiplyPoint(frustum, {r * f / n, b * f / n, f}), {1, -1, 1});
  // A symmetric frustum is the field-of-view form.
  const Mat4 fromFov = Perspective(90, 2, 1, 20);
  const Mat4 symmetric = Frustum(-2, 2, -1, 1, 1, 20);
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) EXPECT_NEAR(fromFov[c][row], symmetric[c][row], 1e-5f);

  const Mat4 ortho = Orthographic(l, r, b, t, n, f);
  ExpectVecNear(MultiplyPoint(ortho, {l, b, n}), {-1, -1, -1});
  ExpectVecNear(MultiplyPoint(ortho, {r, t, f}), {1, 1, 1});
  ExpectVecNear(MultiplyPoint(Orthographic(5, 2, 0, 10), {10, -5, 5}), {1, -1, 0});
}

}  // namespace
}  // namespace kelvaron::math
