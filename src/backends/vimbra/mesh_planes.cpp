/*
 * Finds level regions in a triangle mesh and returns each as an upward-facing rectangle. Triangles
 * are first moved to world space and reduced to centroid and area, keeping only the nearly
 * horizontal ones. A height histogram of their area then gives the levels, and a flood fill over a
 * horizontal grid splits each level into connected patches. Every later stage works on centroids
 * alone, so a large triangle counts in a single bin and a single cell.
 */
#include "backends/vimbra/mesh_planes.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace kelvaron::vimbra {
namespace {

constexpr float kFlatCos = 0.978f;  // cos 12 degrees: scans are not quite flat
constexpr std::size_t kMinTriangles = 256;
constexpr float kBin = 0.01f;

struct FlatTriangle {
  Vec3 centroid;
  float area;
};

std::vector<FlatTriangle> FlatTriangles(const Surface& mesh) {
  std::vector<FlatTriangle> out;
  for (const auto& tri : mesh.triangles) {
    const Vec3 a = mesh.pose.TransformPoint(mesh.vertices[std::size_t(tri[0])]);
    const Vec3 b = mesh.pose.TransformPoint(mesh.vertices[std::size_t(tri[1])]);
    const Vec3 c = mesh.pose.TransformPoint(mesh.vertices[std::size_t(tri[2])]);
    const Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // len is twice the triangle's area, so comparing n.y with kFlatCos * len tests the tilt
    // without normalising. The negated test also drops zero-area and NaN triangles, and abs()
    // makes the winding irrelevant.
    if (!(len > 0.0f) || std::abs(n.y) < kFlatCos * len) continue;
    out.push_back({(a + b + c) / 3.0f, 0.5f * len});
  }
  return out;
}

// Heights whose band (+-bandHalf) holds the most flat area locally and at least minArea.
std::vector<float> Levels(const std::vector<FlatTriangle>& flat, const MeshPlaneSettings& s) {
  std::map<int, float> bins;
  // floor keeps bins equally wide below zero: a height of -0.004 m goes to bin -1, where
  // truncation would put it in bin 0.
  for (const FlatTriangle& t : flat) bins[int(std::floor(t.centroid.y / kBin))] += t.area;
  // The default bandHalf of 0.025 gives 3 bins, so a band sums 7 bins.
  const int reach = std::max(1, int(std::lround(s.bandHalf / kBin)));
  auto band = [&](int centre) {
    float sum = 0.0f;
    for (int k = centre - reach; k <= centre + reach; ++k) {
      auto it = bins.find(k);
      if (it != bins.end()) sum += it->second;
    }
    return sum;
  };
  std::vector<std::pair<float, int>> peaks;  // (area, bin), best first
  for (const auto& [bin, area] : bins) {
    const float here = band(bin);
    if (here >= s.minArea) peaks.emplace_back(here, bin);
  }
  std::sort(peaks.begin(), peaks.end(), std::greater<>());
  std::vector<int> kept;
  for (const auto& [area, bin] : peaks) {
    // Kept bins lie more than 2 * reach apart, so their bands share no bin: with reach 3 and bin
    // 70 kept, 76 is dropped but 77 may stay. The b = bin copy is there because C++17 lambdas
    // cannot capture a structured binding.
    const bool near = std::any_of(kept.begin(), kept.end(),
                                  [&, b = bin](int k) { return std::abs(k - b) <= 2 * reach; });
    if (!near) kept.push_back(bin);
  }
  std::vector<float> levels;
  for (int bin : kept) levels.push_back((float(bin) + 0.5f) * kBin);
  return levels;
}

struct Patch {
  float area = 0.0f, heightSum = 0.0f;
  // Starts inverted so that the first centroid sets both corners; the second component holds world
  // z.
  Vec2 lo{1e30f}, hi{-1e30f};
};

// Connected patches (8-neighbour cells) of the flat triangles near one level.
std::vector<Patch> Patches(const std::vector<FlatTriangle>& flat, float level,
                           const MeshPlaneSettings& s) {
  std::map<std::pair<int, int>, std::vector<const FlatTriangle*>> cells;
  for (const FlatTriangle& t : flat) {
    if (std::abs(t.centroid.y - level) > s.bandHalf) continue;
    cells[{int(std::floor(t.centroid.x / s.cellSize)), int(std::floor(t.centroid.z / s.cellSize))}]
        .push_back(&t);
  }
  std::vector<Patch> patches;
  std::map<std::pair<int, int>, bool> seen;
  for (const auto& [start, unused] : cells) {
    if (seen[start]) continue;
    Patch patch;
    std::vector<std::pair<int, int>> stack{start};
    seen[start] = true;
    while (!stack.empty()) {
      const auto cell = stack.back();
      stack.pop_back();
      for (const FlatTriangle* t : cells[cell]) {
        patch.area += t->area;
        patch.heightSum += t->area * t->centroid.y;
        patch.lo = glm::min(patch.lo, Vec2(t->centroid.x, t->centroid.z));
        patch.hi = glm::max(patch.hi, Vec2(t->centroid.x, t->centroid.z));
      }
      for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz) {
          const std::pair<int, int> next{cell.first + dx, cell.second + dz};
          // Cells are marked when pushed, not when popped, so none is stacked twice and its area
          // counts once. The count() test keeps empty cells out of both maps.
          if (cells.count(next) && !seen[next]) seen[next] = true, stack.push_back(next);
        }
    }
    if (patch.area >= s.minArea) patches.push_back(patch);
  }
  return patches;
}

}  // namespace

std::vector<PlaneCandidate> FindMeshPlanes(int surfaceIndex, const Surface& mesh,
                                           const MeshPlaneSettings& settings) {
  std::vector<PlaneCandidate> out;
  if (mesh.triangles.size() < kMinTriangles) return out;
  const std::vector<FlatTriangle> flat = FlatTriangles(mesh);
  for (float level : Levels(flat, settings)) {
    for (const Patch& patch : Patches(flat, level, settings)) {
      PlaneCandidate c;
      c.surface = surfaceIndex;
      const Vec2 mid = (patch.lo + patch.hi) * 0.5f;
      // The area is above zero here, since a patch starts from an occupied cell and zero-area
      // triangles were dropped earlier.
      c.centre = Vec3(mid.x, patch.heightSum / patch.area, mid.y);
      c.normal = Vec3(0, 1, 0);
      c.axisU = Vec3(1, 0, 0);
      // Comes out as (0, 0, 1), so half's second component runs along world z, as the patch
      // corners do.
      c.axisV = glm::cross(c.axisU, c.normal);
      // Centroids sit inside the triangles: half a cell more reaches the patch's edges.
      c.half = (patch.hi - patch.lo) * 0.5f + Vec2(settings.cellSize * 0.5f);
      c.tolerance = settings.tolerance;
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace kelvaron::vimbra
