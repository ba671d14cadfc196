// Planes, rays and frustum culling, checked against the camera's own projection.
#include <gtest/gtest.h>

#include <random>

#include "core/geometry.hpp"
#include "core/math_ops.hpp"

namespace kelvaron {
namespace {

// The distance of a point is dot(normal, point) + distance. The floor at y = 1 therefore stores
// -1, and a point at y = 3.5 is 3.5 - 1 = 2.5 above it. The normal given has length 2 and must be
// normalised first.
TEST(Geometry, PlaneDistancesAndConstruction) {
  const Plane floor(Vec3(0, 2, 0), Vec3(5, 1, -3));  // y = 1, facing up
  EXPECT_EQ(floor.normal, Vec3(0, 1, 0));
  EXPECT_FLOAT_EQ(floor.distance, -1);
  EXPECT_FLOAT_EQ(floor.GetDistanceToPoint(Vec3(7, 3.5f, 2)), 2.5f);
  EXPECT_FLOAT_EQ(floor.GetDistanceToPoint(Vec3(0, 0, 0)), -1);
  EXPECT_TRUE(floor.GetSide(Vec3(0, 2, 0)));
  EXPECT_FALSE(floor.SameSide(Vec3(0, 2, 0), Vec3(0, 0, 0)));
  EXPECT_EQ(floor.ClosestPointOnPlane(Vec3(4, 9, 4)), Vec3(4, 1, 4));
  EXPECT_FLOAT_EQ(floor.Flipped().GetDistanceToPoint(Vec3(0, 3, 0)), -2);

  // Three points: the normal follows cross(b - a, c - a).
  const Plane wall(Vec3(0, 0, 2), Vec3(0, 1, 2), Vec3(1, 0, 2));
  // b - a is (0, 1, 0) and c - a is (1, 0, 0), whose cross product is (0, 0, -1). Swapping the
  // last two points would turn the wall round.
  EXPECT_EQ(wall.normal, Vec3(0, 0, -1));
  EXPECT_FLOAT_EQ(wall.GetDistanceToPoint(Vec3(0, 0, 0)), 2);
  // With a normal and a number, the number is stored as the distance unchanged, not read as a
  // point on the plane.
  EXPECT_FLOAT_EQ(Plane(Vec3(0, 0, 3), 4.0f).distance, 4);
}

TEST(Geometry, RaycastAgainstPlane) {
  const Plane floor(Vec3(0, 1, 0), Vec3(0, 0, 0));
  const struct {
    Ray ray;
    bool hit;
    float enter;
  } cases[] = {
      {Ray(Vec3(0, 2, 0), Vec3(0, -1, 0)), true, 2},
      {Ray(Vec3(0, 2, 0), Vec3(0, -3, 4)), true, 10.0f / 3.0f},  // unit direction: 5 / 3 per y
      {Ray(Vec3(0, 2, 0), Vec3(0, 1, 0)), false, -2},            // pointing away
      {Ray(Vec3(0, -2, 0), Vec3(0, 1, 0)), true, 2},             // from below
      {Ray(Vec3(0, 2, 0), Vec3(1, 0, 0)), false, 0},             // parallel
  };
  for (const auto& c : cases) {
    // The starting value matches no row, so the misses show that enter is written for them too:
    // the negative distance when pointing away, 0 when parallel.
    float enter = -99;
    EXPECT_EQ(floor.Raycast(c.ray, enter), c.hit);
    EXPECT_NEAR(enter, c.enter, 1e-5f);
    if (c.hit) {
      EXPECT_NEAR(c.ray.GetPoint(enter).y, 0, 1e-5f);
    }
  }
  EXPECT_FLOAT_EQ(glm::length(Ray(Vec3(0), Vec3(3, 4, 0)).direction), 1);
}

// A camera with its frustum planes and an independent way to tell whether a point is visible. The
// members are initialised in the order they are declared, so viewProjection must stay after the
// eye, rotation and clip distances, and planes after viewProjection.
struct CameraFixture {
  Vec3 eye{1, 1.5f, -2};
  Quat rotation = math::Euler(20, 30, 0);
  float near = 0.3f, far = 20;
  Mat4 viewProjection =
      math::Perspective(60, 4.0f / 3.0f, near, far) * math::ViewMatrix(eye, rotation);
  std::array<Plane, 6> planes = CalculateFrustumPlanes(viewProjection);

  // Ground truth: the point projects inside the clip cube.
  bool Sees(const Vec3& p) const {
    const Vec4 clip = viewProjection * Vec4(p, 1);
    // Must come before the division: for a point behind the camera w is negative, and dividing by
    // it flips the signs and could put the point inside the cube.
    if (clip.w <= 0) return false;
    const Vec3 ndc = Vec3(clip) / clip.w;
    return glm::all(glm::lessThanEqual(glm::abs(ndc), Vec3(1)));
  }
  // A point at NDC (x, y, z) in world space.
  Vec3 FromNdc(float x, float y, float z) const {
    return math::MultiplyPoint(math::Inverse(viewProjection), Vec3(x, y, z));
  }
};

TEST(Geometry, FrustumPlanesAreOrderedAndFaceInward) {
  const CameraFixture cam;
  // Each plane passes through the frustum corners on its side and faces the centre.
  const struct {
    // Each point has one coordinate at -1 or 1, which puts it on that side of the clip cube; the
    // other two are arbitrary values within the cube.
    int plane;
    Vec3 ndcOnPlane;
  } cases[] = {{kFrustumLeft, {-1, 0.3f, 0.5f}}, {kFrustumRight, {1, -0.7f, -0.2f}},
               {kFrustumBottom, {0.4f, -1, 0}},  {kFrustumTop, {-0.9f, 1, 0.9f}},
               {kFrustumNear, {0.5f, 0.5f, -1}}, {kFrustumFar, {-0.5f, 0.2f, 1}}};
  const Vec3 centre = cam.FromNdc(0, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "plane " << c.plane);
    const Plane& p = cam.planes[c.plane];
    EXPECT_NEAR(glm::length(p.normal), 1, 1e-5f);
    const Vec3 onPlane = cam.FromNdc(c.ndcOnPlane.x, c.ndcOnPlane.y, c.ndcOnPlane.z);
    EXPECT_NEAR(p.GetDistanceToPoint(onPlane), 0, 2e-3f);
    EXPECT_GT(p.GetDistanceToPoint(centre), 0);
  }
  // Near and far are where the camera says they are.
  EXPECT_NEAR(cam.planes[kFrustumNear].GetDistanceToPoint(cam.eye), -cam.near, 1e-4f);
  // The planes face inward, so the eye is outside the near plane by 0.3, a negative distance, and
  // inside the far plane by 20.
  EXPECT_NEAR(cam.planes[kFrustumFar].GetDistanceToPoint(cam.eye), cam.far, 1e-3f);
  EXPECT_NEAR(glm::dot(cam.planes[kFrustumNear].normal, cam.rotation * Vec3(0, 0, 1)), 1, 1e-5f);
}

// A box of zero size is a point, for which the plane test and the projection must agree exactly.
// The fixed seed gives the same 4000 points on every run.
TEST(Geometry, TestPlanesAABBAgreesWithProjectionForPoints) {
  const CameraFixture cam;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-25, 25);
  int seen = 0;
  for (int i = 0; i < 4000; ++i) {
    const Vec3 p(coord(rng), coord(rng), coord(rng));
    const bool sees = cam.Sees(p);
    seen += sees;
    EXPECT_EQ(TestPlanesAABB(cam.planes, Bounds{p, Vec3(0)}), sees)
        << p.x << " " << p.y << " " << p.z;
  }
  EXPECT_GT(seen, 20);  // the sample really exercised both outcomes
}

TEST(Geometry, TestPlanesAABBForBoxes) {
  const CameraFixture cam;
  const Vec3 forward = cam.rotation * Vec3(0, 0, 1);
  const Vec3 right = cam.rotation * Vec3(1, 0, 0);
  // In the last row the centre itself is out of view: 5 ahead, the view reaches about 5 * tan(30)
  // * 4/3 = 3.85 to the side, and the centre is at 4. Only the size of the box brings it in.
  const struct {
    const char* what;
    Bounds box;
    bool visible;
  } cases[] = {
      {"ahead", {cam.eye + forward * 5.0f, Vec3(0.2f)}, true},
      {"across the near plane", {cam.eye + forward * 0.3f, Vec3(0.1f)}, true},
      {"around the camera", {cam.eye, Vec3(0.5f)}, true},
      {"containing everything", {cam.eye, Vec3(100)}, true},
      {"behind", {cam.eye - forward * 3.0f, Vec3(0.5f)}, false},
      {"far to the right", {cam.eye + forward * 5.0f + right * 20.0f, Vec3(1)}, false},
      {"beyond far", {cam.eye + forward * 25.0f, Vec3(1)}, false},
      {"poking in from the side", {cam.eye + forward * 5.0f + right * 4.0f, Vec3(1.2f)}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(TestPlanesAABB(cam.planes, c.box), c.visible) << c.what;
}

}  // namespace
}  // namespace kelvaron
