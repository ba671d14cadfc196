// The runtime's conventions (screen rotation, display UVs, depth image rows, depth intrinsics)
// make the depth hub's screen-to-world chain land on the true surfaces, in every orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"
#include "reference_reprojection.hpp"

namespace kelvaron::testing {
namespace {

using vimbra::VimbraRuntime;

Pose LookFrom(Vec3 position, Vec3 target, float rollDegrees = 0.0f) {
  const Quat look = math::LookRotation(target - position);
  return {position, look * math::AngleAxis(rollDegrees, Vec3(0, 0, 1))};
}

struct View {
  const char* name;
  Pose pose;
};

const View kViews[] = {
    {"room overview", LookFrom({0.0f, 1.45f, -0.9f}, {0.2f, 0.8f, 2.5f})},
    {"close to the table", LookFrom({0.15f, 1.08f, 1.72f}, {0.12f, 0.82f, 2.25f})},
    {"sofa corner, rolled", LookFrom({0.8f, 1.3f, 0.5f}, {-1.8f, 0.6f, 3.5f}, 15.0f)},
};

// Edges: screen points that the depth image cannot place to within the tolerance. Independently
// of the chain under test, the true point is projected into the depth image, and it is an edge
// - when the depth pixel nearest to it (either, at a near tie) sees a point farther than two
//   thirds of the tolerance away (an occlusion boundary, or a surface seen so nearly edge-on that
//   half a pixel spans more than that),
// - or when the smoothing of those pixels could bend their depth by more than a third of the
//   tolerance: where inverse depth, which is affine across any flat surface, is not (steps,
//   creases, tight curves), along any of the smoothing kernel's four directions. The smoothed
//   depth is soft there on purpose.
template <typename TruthAt>
bool IsEdge(const vimbra::SurfaceSample& actual, float tolerance, const Pose& sensor,
            const CameraIntrinsics& depth, TruthAt truthAt) {
  const Vec3 local = sensor.InverseTransformPoint(actual.point);
  const float px = depth.PrincipalPoint.x + depth.FocalLength.x * local.x / local.z;
  const float py = depth.PrincipalPoint.y - depth.FocalLength.y * local.y / local.z;
  const int x0 = int(std::ceil(px - 0.55f)), x1 = int(std::floor(px + 0.55f));
  const int y0 = int(std::ceil(py - 0.55f)), y1 = int(std::floor(py + 0.55f));
  auto inverse = [&](int x, int y) {
    const vimbra::SurfaceSample* s = truthAt(x, y);
    return s ? 1.0f / s->depth : -1.0f;
  };
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const vimbra::SurfaceSample* s = truthAt(x, y);
      if (!s || glm::distance(s->point, actual.point) > tolerance * 2 / 3) return true;
      const float w = 1.0f / s->depth;
      float bend = 0.0f;
      for (const Vec2i step : {Vec2i(1, 0), Vec2i(0, 1), Vec2i(1, 1), Vec2i(1, -1)}) {
        const float a = inverse(x - step.x, y - step.y), b = inverse(x + step.x, y + step.y);
        if (a < 0 || b < 0) return true;
        bend += 0.25f * std::abs(a - 2 * w + b);
      }
      if (bend * s->depth * s->depth > tolerance / 3) return true;
    }
  return false;
}

class OrientationReprojection : public ::testing::TestWithParam<ScreenOrientation> {};

TEST_P(OrientationReprojection, ScreenPixelsLandOnTheTrueSurface) {
  const ScreenOrientation orientation = GetParam();
  const bool portrait = orientation == ScreenOrientation::Portrait ||
                        orientation == ScreenOrientation::PortraitUpsideDown;
  const Vec2i screen = portrait ? Vec2i(120, 260) : Vec2i(260, 120);

  auto created = VimbraRuntime::Create("room");
  ASSERT_TRUE(created) << created.Error();
  VimbraRuntime& runtime = *created.Value();
  VimbraRuntime::SetCurrent(&runtime);
  runtime.SetScreen(screen, orientation);

  for (const View& view : kViews) {
    SCOPED_TRACE(view.name);
    runtime.SetCameraPose(view.pose);
    runtime.Update(1.0 / 30.0);
    const vimbra::VimbraFrame& frame = runtime.CurrentFrame();
    ASSERT_EQ(frame.Orientation(), orientation);

    const ReferenceHub hub(CaptureHubInputs(runtime));
    const CameraIntrinsics depth = frame.DepthIntrinsics();
    const int dw = depth.ImageDimensions.x, dh = depth.ImageDimensions.y;
    // The true point of every depth pixel, from the true depth along the pixel's ray.
    const std::vector<float> trueDepth = frame.TrueDepthImage();
    std::vector<vimbra::SurfaceSample> depthTruth(trueDepth.size());
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        vimbra::SurfaceSample& s = depthTruth[std::size_t(x + y * dw)];
        s.depth = trueDepth[std::size_t(x + y * dw)];
        s.hit = s.depth > 0.0f;
        s.point = frame.SensorPose().TransformPoint(
            vimbra::ImagePixelRay(depth, Vec2(float(x), float(y))) * s.depth);
      }
    auto truthAt = [&](int x, int y) -> const vimbra::SurfaceSample* {
      if (x < 0 || y < 0 || x >= dw || y >= dh) return nullptr;
      const vimbra::SurfaceSample& s = depthTruth[std::size_t(x + y * dw)];
      return s.hit ? &s : nullptr;
    };

    int seen = 0, checked = 0, failed = 0;
    float worst = 0.0f;
    std::string firstFailure;
    // Every other pixel in both directions, across the whole screen.
    for (int y = 0; y < screen.y; y += 2) {
      for (int x = 0; x < screen.x; x += 2) {
        const vimbra::SurfaceSample actual = frame.TrueSurfaceAtScreenPixel(x, y);
        if (!actual.hit) continue;
        ++seen;
        const float tolerance = 0.015f + 0.01f * actual.distance;
        if (IsEdge(actual, tolerance, frame.SensorPose(), depth, truthAt)) continue;
        ++checked;
        const float error =
            glm::distance(hub.GetVertexInWorldSpaceFromScreenXY(x, y), actual.point);
        worst = std::max(worst, error / tolerance);
        if (error > tolerance && failed++ == 0) {
          firstFailure = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") off by " +
                         std::to_string(error) + " m at " + std::to_string(actual.distance) + " m";
        }
      }
    }
    EXPECT_EQ(failed, 0) << firstFailure;
    // Most of what the screen shows is surface interior, so the check covers it.
    EXPECT_GT(checked, seen * 2 / 3) << checked << " of " << seen << " pixels checked";
    EXPECT_LT(worst, 1.0f);
  }
  VimbraRuntime::SetCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(AllOrientations, OrientationReprojection,
                         ::testing::Values(ScreenOrientation::Portrait,
                                           ScreenOrientation::PortraitUpsideDown,
                                           ScreenOrientation::LandscapeLeft,
                                           ScreenOrientation::LandscapeRight),
                         [](const ::testing::TestParamInfo<ScreenOrientation>& test) {
                           std::string name = ToString(test.param);
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace kelvaron::testing
