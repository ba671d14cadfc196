// Cost of the depth hub on the desktop runtime: its frame step (acquiring and copying depth,
// confidence and, with a raw target, raw depth through the C library), a screen point reprojected
// to the world, and every depth pixel turned into a world point, against a plain loop over the
// array. At the default 160 x 120 depth and at 640 x 480.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "depth/depth_source.hpp"
#include "depth/depth_unprojector.hpp"
#include "hub_bench.hpp"

namespace kelvaron {
namespace {

void BM_HubFrameStep(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  DepthSource::SetAlwaysUpdateRawDepth(state.range(2) != 0);  // as a raw-depth target would
  DepthSource* hub = DepthSource::Instance();
  for (auto _ : state) hub->Update();
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_HubFrameStep)
    ->ArgNames({"w", "h", "raw"})
    ->Args({160, 120, 0})
    ->Args({160, 120, 1})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1});

void BM_VertexFromScreenXY(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  const auto& depth = DepthSource::DepthArray();
  int i = 0;
  for (auto _ : state) {
    const int x = (i * 37) % 540, y = (i * 91) % 1170;
    benchmark::DoNotOptimize(DepthSource::GetVertexInWorldSpaceFromScreenXY(x, y, &depth));
    ++i;
  }
}
BENCHMARK(BM_VertexFromScreenXY)->ArgNames({"w", "h"})->Args({160, 120})->Args({640, 480});

// Every depth pixel to a world point through the hub's conversions, as consumers write it.
void BM_AllPixelsToWorld_Hub(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  const auto& depth = DepthSource::DepthArray();
  const int w = DepthSource::DepthWidth(), h = DepthSource::DepthHeight();
  std::vector<Vec3> points(depth.size());
  for (auto _ : state) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        points[static_cast<std::size_t>(y * w + x)] = DepthSource::TransformVertexToWorldSpace(
            DepthSource::ComputeVertex(x, y, DepthSource::GetDepthFromXY(x, y, depth)));
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_AllPixelsToWorld_Hub)->ArgNames({"w", "h"})->Args({160, 120})->Args({640, 480});

// The same points from a plain loop: intrinsics and matrix read once, no per-pixel checks.
void BM_AllPixelsToWorld_PlainLoop(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  const auto& depth = DepthSource::DepthArray();
  const int w = DepthSource::DepthWidth(), h = DepthSource::DepthHeight();
  const Vec2 f = DepthSource::FocalLength(), c = DepthSource::PrincipalPoint();
  const Mat4 m = DepthSource::LocalToWorldMatrix();
  std::vector<Vec3> points(depth.size());
  for (auto _ : state) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * w + x);
        const float z = static_cast<float>(depth[i]) * 0.001f;
        const Vec3 v((static_cast<float>(x) - c.x) * z / f.x,
                     -((static_cast<float>(y) - c.y) * z / f.y), z);
        points[i] = Vec3(m * Vec4(v, 1.0f));
      }
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_AllPixelsToWorld_PlainLoop)->ArgNames({"w", "h"})->Args({160, 120})->Args({640, 480});

// The reference for the batch conversion: the arithmetic alone, fed the same image, intrinsics and
// matrix, written as the compiler vectorises it at the project's optimisation level (checked with
// -fopt-info-vec): contiguous output (three planes), the hole test a select on the depth scale
// rather than a branch, and fixed-length blocks, since the cheapest cost model takes no loop that
// needs a remainder or a run-time alias check. The widths benchmarked are whole blocks.
void BM_AllPixelsToWorld_TightLoop(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  const auto& depth = DepthSource::DepthArray();
  const int w = DepthSource::DepthWidth(), h = DepthSource::DepthHeight();
  constexpr int kBlock = 32;
  if (w % kBlock != 0) return state.SkipWithError("width is not whole blocks");
  const Vec2 f = DepthSource::FocalLength(), c = DepthSource::PrincipalPoint();
  const Mat4 m = DepthSource::LocalToWorldMatrix();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> xs(depth.size()), ys(depth.size()), zs(depth.size());
  for (auto _ : state) {
    int valid = 0;
    for (int y = 0; y < h; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * w;
      const float fy = static_cast<float>(y);
      for (int x0 = 0; x0 < w; x0 += kBlock) {
        const std::int16_t* in = depth.data() + row + x0;
        float* ox = xs.data() + row + x0;
        float* oy = ys.data() + row + x0;
        float* oz = zs.data() + row + x0;
        for (int k = 0; k < kBlock; ++k) {
          const bool ok = in[k] > 0;
          const float z = static_cast<float>(in[k]) * (ok ? 0.001f : nan);
          const float px = (static_cast<float>(x0 + k) - c.x) * z / f.x;
          const float py = -((fy - c.y) * z / f.y);
          ox[k] = (m[0][0] * px + m[1][0] * py) + (m[2][0] * z + m[3][0]);
          oy[k] = (m[0][1] * px + m[1][1] * py) + (m[2][1] * z + m[3][1]);
          oz[k] = (m[0][2] * px + m[1][2] * py) + (m[2][2] * z + m[3][2]);
          valid += ok ? 1 : 0;
        }
      }
    }
    benchmark::DoNotOptimize(valid);
    benchmark::DoNotOptimize(xs.data());
    benchmark::DoNotOptimize(ys.data());
    benchmark::DoNotOptimize(zs.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_AllPixelsToWorld_TightLoop)->ArgNames({"w", "h"})->Args({160, 120})->Args({640, 480});

// The same points through the batch conversion that point clouds, meshes and pulses use; the bar
// is the tight loop above (goal: within 1.5x of it).
void BM_AllPixelsToWorld_Batch(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  const auto& depth = DepthSource::DepthArray();
  const int w = DepthSource::DepthWidth(), h = DepthSource::DepthHeight();
  std::vector<Vec3> points(depth.size());
  for (auto _ : state) {
    const DepthUnprojector unprojector = DepthUnprojector::FromDepthSource();
    benchmark::DoNotOptimize(unprojector.ToWorld(depth, unprojector.WholeImage(), points.data()));
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_AllPixelsToWorld_Batch)->ArgNames({"w", "h"})->Args({160, 120})->Args({640, 480});

}  // namespace
}  // namespace kelvaron
