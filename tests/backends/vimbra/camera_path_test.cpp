/*
 * Checks that a camera path interpolated between timed poses meets its keyframes, moves without
 * jumps, wraps or holds outside its time range, and copes with no key or a single one. The cases
 * with several keys share one path whose first and last keys are the same pose, five seconds
 * apart, so it serves both as a closed loop and as an open path. Velocities are taken as position
 * differences over one millisecond.
 */
#include "backends/vimbra/camera_path.hpp"

#include <gtest/gtest.h>

#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

CameraKeyframe Key(double t, Vec3 p, Vec3 euler) {
  return {t, {p, math::Euler(euler)}};
}

std::vector<CameraKeyframe> Square() {
  return {Key(0, {0, 1, 0}, {0, 0, 0}), Key(1, {1, 1, 0}, {0, 90, 0}),
          Key(3, {1, 1, 1}, {10, 180, 0}), Key(4, {0, 1.5f, 1}, {0, 270, 5}),
          Key(5, {0, 1, 0}, {0, 360, 0})};
}

TEST(CameraPath, PassesThroughItsKeyframes) {
  const CameraPath path(Square(), false);
  for (const CameraKeyframe& k : Square()) {
    const Pose p = path.Evaluate(k.time);
    EXPECT_NEAR(glm::distance(p.position, k.pose.position), 0.0f, 1e-5f) << k.time;
    EXPECT_NEAR(math::Angle(p.rotation, k.pose.rotation), 0.0f, 0.05f) << k.time;
  }
}

// No jumps and no kinks: position and velocity are continuous, also across keyframes, and the
// rotation turns by small steps.
TEST(CameraPath, MovesSmoothly) {
  const CameraPath path(Square(), true);
  const double h = 1e-3;
  // Steps of 0.0625 s from 0.05 s pass the keyframes without meeting them (0.9875, then 1.05), so
  // none of these 2 ms windows spans one; the check around 1.0 below does.
  for (double t = 0.05; t < 5.0; t += 0.0625) {
    const Pose a = path.Evaluate(t - h), b = path.Evaluate(t), c = path.Evaluate(t + h);
    const Vec3 v1 = (b.position - a.position) / float(h), v2 = (c.position - b.position) / float(h);
    EXPECT_LT(glm::distance(v1, v2), 0.05f) << t;
    EXPECT_LT(math::Angle(a.rotation, c.rotation), 1.0f) << t;
    EXPECT_NEAR(glm::length(glm::vec4(b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w)),
                1.0f, 1e-4f);
  }
  // Across a keyframe the velocity agrees on both sides.
  const Vec3 before = (path.Evaluate(1.0).position - path.Evaluate(1.0 - h).position) / float(h);
  const Vec3 after = (path.Evaluate(1.0 + h).position - path.Evaluate(1.0).position) / float(h);
  EXPECT_LT(glm::distance(before, after), 0.02f);
}

TEST(CameraPath, LoopsWrapAndOpenPathsHold) {
  const CameraPath loop(Square(), true);
  const CameraPath open(Square(), false);
  for (double t : {0.3, 2.2, 4.9}) {
    EXPECT_LT(glm::distance(loop.Evaluate(t).position, loop.Evaluate(t + 5.0).position), 1e-4f);
    EXPECT_LT(glm::distance(loop.Evaluate(t).position, loop.Evaluate(t - 10.0).position), 1e-4f);
  }
  // The loop closes smoothly: velocity just after the start matches velocity just before the end.
  const double h = 1e-3;
  const Vec3 start = (loop.Evaluate(h).position - loop.Evaluate(0).position) / float(h);
  // Time 5.0 may count as the end or wrap to 0; both give the same position, as the first and last
  // keys coincide.
  const Vec3 end = (loop.Evaluate(5.0).position - loop.Evaluate(5.0 - h).position) / float(h);
  EXPECT_LT(glm::distance(start, end), 0.02f);
  EXPECT_EQ(open.Evaluate(-3.0).position, Square().front().pose.position);
  EXPECT_EQ(open.Evaluate(99.0).position, Square().back().pose.position);
}

TEST(CameraPath, DegeneratePaths) {
  EXPECT_EQ(CameraPath().Evaluate(2.0), Pose{});
  // One key spans no time, so there is no period to wrap by; even a looping path must hold its
  // pose.
  const CameraPath single({Key(1, {1, 2, 3}, {0, 45, 0})}, true);
  EXPECT_EQ(single.Evaluate(-1.0).position, Vec3(1, 2, 3));
  EXPECT_EQ(single.Evaluate(7.0).position, Vec3(1, 2, 3));
}

}  // namespace
}  // namespace kelvaron::vimbra
