// Cost of the rotation helpers and frustum culling that run per object per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/geometry.hpp"
#include "core/math_ops.hpp"

namespace kelvaron {
namespace {

// The count of 256 is tied to the & 255 masks in the callers, so change them together. The first
// angle runs from -200 to 233.5, which takes in negative angles and ones past 180.
std::vector<Quat> SomeRotations() {
  std::vector<Quat> qs;
  for (int i = 0; i < 256; ++i) qs.push_back(math::Euler(i * 1.7f - 200, i * 13.1f, i * 7.3f));
  return qs;
}

void BM_EulerAngles(benchmark::State& state) {
  const auto qs = SomeRotations();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(math::EulerAngles(qs[i++ & 255]));
}
BENCHMARK(BM_EulerAngles);

void BM_Euler(benchmark::State& state) {
  float a = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(math::Euler(a, a * 2, a * 3));
    a += 0.37f;
  }
}
BENCHMARK(BM_Euler);

void BM_LookRotation(benchmark::State& state) {
  float a = 0;
  for (auto _ : state) {
    // The fixed 0.3 keeps the direction from ever being zero. The sine and cosine are part of the
    // measured time.
    benchmark::DoNotOptimize(math::LookRotation(Vec3(std::sin(a), 0.3f, std::cos(a))));
    a += 0.01f;
  }
}
BENCHMARK(BM_LookRotation);

void BM_Slerp(benchmark::State& state) {
  const auto qs = SomeRotations();
  std::size_t i = 0;
  for (auto _ : state) {
    // Neighbours are blended, and the mask closes the ring: at i = 255 the pair is entries 255 and
    // 0.
    benchmark::DoNotOptimize(math::Slerp(qs[i & 255], qs[(i + 1) & 255], 0.3f));
    ++i;
  }
}
BENCHMARK(BM_Slerp);

// A scene's worth of boxes against one camera frustum.
void BM_CullBoxes(benchmark::State& state) {
  const Mat4 vp = math::Perspective(60, 16.0f / 9.0f, 0.1f, 50) *
                  math::ViewMatrix(Vec3(0, 1.5f, 0), math::Euler(10, 30, 0));
  std::vector<Bounds> boxes;
  // A 10 x 10 x 10 grid built with integer division: i = 347 gives column 7, row 4, layer 3, hence
  // the centre (4, 2, 4).
  for (int i = 0; i < 1000; ++i)
    boxes.push_back(
        {Vec3((i % 10) * 2.0f - 10, (i / 10 % 10) * 0.5f, (i / 100) * 3.0f - 5), Vec3(0.25f)});
  for (auto _ : state) {
    // Extracting the planes is timed too, once per 1000 boxes, as for one camera in a frame.
    const auto planes = CalculateFrustumPlanes(vp);
    int visible = 0;
    for (const Bounds& b : boxes) visible += TestPlanesAABB(planes, b);
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_CullBoxes);

}  // namespace
}  // namespace kelvaron
