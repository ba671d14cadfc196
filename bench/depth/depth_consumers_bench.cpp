// The bulk depth consumers before and after the batch conversion: the point cloud snapshot (every
// depth pixel) and the splat mesh's grid of screen samples, each as it converted through the hub's
// per-pixel operations (the reference rows) and as the components convert now.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "depth/depth_source.hpp"
#include "depth/depth_unprojector.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "hub_bench.hpp"
#include "meshes/point_cloud_generator.hpp"
#include "shared/color_ramp_generator.hpp"

namespace kelvaron {
namespace {

// The snapshot as the component made it through the hub, pixel by pixel, into the same mesh.
void PointCloudThroughHub(Mesh& mesh) {
  const int width = DepthSource::DepthWidth(), height = DepthSource::DepthHeight();
  const auto& depth = DepthSource::DepthArray();
  std::vector<Vec3> points;
  std::vector<Color> colors;
  std::vector<std::uint32_t> indices;
  const float range =
      PointCloudGenerator::_maxVisualizationDistanceM - PointCloudGenerator::_minVisualizationDistanceM;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(x) + std::size_t(y) * std::size_t(width);
      if (i >= depth.size()) continue;
      const float d = depth[i] * DepthSource::MillimeterToMeter;
      if (d <= 0) continue;
      points.push_back(
          DepthSource::TransformVertexToWorldSpace(DepthSource::ComputeVertex(x, y, d)));
      colors.push_back(ColorRampGenerator::Turbo(
          (d - PointCloudGenerator::_minVisualizationDistanceM) / range));
      indices.push_back(static_cast<std::uint32_t>(indices.size()));
    }
  mesh.Clear();
  mesh.SetVertices(std::move(points));
  mesh.SetIndices(std::move(indices), MeshTopology::Points, 0, true);
  mesh.SetColors(std::move(colors));
}

void BM_PointCloud_ThroughHub(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  Mesh mesh;
  for (auto _ : state) PointCloudThroughHub(mesh);
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_PointCloud_ThroughHub)->ArgNames({"w", "h"})->Args({160, 120})->Args({640, 480});

void BM_PointCloud_Batch(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  SceneObject* object = bench.GetEngine().CreateObject("PointCloud");
  object->AddComponent<MeshFilter>();
  auto* cloud = object->AddComponent<PointCloudGenerator>();
  bench.GetEngine().Step(1.0f / 30.0f);  // starts it and lets it see the initialised hub
  for (auto _ : state) cloud->ComputePointCloud();
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_PointCloud_Batch)->ArgNames({"w", "h"})->Args({160, 120})->Args({640, 480});

// A splat's grid of screen samples (the component's default 10 x 10, and 64 x 64) over the middle
// of the screen, each sample's depth pixel to a world point.
struct SplatGrid {
  int n;
  std::vector<Vec2i> pixels;
  explicit SplatGrid(int samples) : n(samples) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        pixels.push_back(DepthSource::ScreenToDepthXY(170 + c * 200 / n, 485 + r * 200 / n));
  }
};

void BM_SplatSamples_ThroughHub(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  const SplatGrid grid(static_cast<int>(state.range(2)));
  std::vector<Vec3> out(grid.pixels.size());
  for (auto _ : state) {
    const auto& depth = DepthSource::DepthArray();
    for (std::size_t k = 0; k < grid.pixels.size(); ++k) {
      const Vec2i p = grid.pixels[k];
      const float z = DepthSource::GetDepthFromXY(p.x, p.y, depth);
      out[k] = z > 0.0f ? DepthSource::TransformVertexToWorldSpace(
                              DepthSource::ComputeVertex(p.x, p.y, z))
                        : Vec3(0.0f);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.pixels.size()));
}
BENCHMARK(BM_SplatSamples_ThroughHub)
    ->ArgNames({"w", "h", "n"})
    ->Args({160, 120, 10})
    ->Args({160, 120, 64});

// As SplatMeshFromDepth converts now: the frame read once, its unprojector per sample.
void BM_SplatSamples_Batch(benchmark::State& state) {
  HubBench bench(DepthSize(state));
  if (!bench.Ready()) return state.SkipWithError("no runtime");
  const SplatGrid grid(static_cast<int>(state.range(2)));
  std::vector<Vec3> out(grid.pixels.size());
  for (auto _ : state) {
    const auto& depth = DepthSource::DepthArray();
    const DepthFrame frame = DepthSource::CurrentFrame();
    const DepthUnprojector unprojector = frame.Unprojector();
    for (std::size_t k = 0; k < grid.pixels.size(); ++k) {
      const Vec2i p = grid.pixels[k];
      const float z = frame.DepthMetresAt(p.x, p.y, depth);
      out[k] = z > 0.0f ? unprojector.PixelToWorld(p.x, p.y, z) : Vec3(0.0f);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.pixels.size()));
}
BENCHMARK(BM_SplatSamples_Batch)->ArgNames({"w", "h", "n"})->Args({160, 120, 10})->Args({160, 120, 64});

}  // namespace
}  // namespace kelvaron
