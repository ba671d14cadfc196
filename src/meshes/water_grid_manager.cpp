/*
 * Animates a grid of water and floats it above the lowest detected plane. GenerateWater builds the
 * mesh and the position and colour buffers once; UpdateWater then rewrites those buffers each
 * frame from a sine wave per vertex. Update also sets the height of the whole object, choosing a
 * new level only when the lowest plane changes, and hides the water while there is no plane. The
 * waves keep running while it is hidden.
 */
#include "meshes/water_grid_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/renderer.hpp"
#include "shared/vimbra_plane_util.hpp"

namespace kelvaron {

namespace {

// SplitMix64: a well-mixed 64-bit hash of the seed, two uniform floats from its halves.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  // Multiplication carries bits only upwards, so each shift and xor brings high bits back down to
  // the low ones. The unsigned products wrap by definition.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

float Uniform(std::uint32_t bits, float lo, float hi) {
  // Dropping 8 bits leaves 24, which a float holds exactly, and the factor is 1 / 2^24, so the
  // fraction is at least 0 and below 1. For bits = 0x80000000 it is 0.5, midway between lo and hi.
  return lo + (hi - lo) * (static_cast<float>(bits >> 8) * (1.0f / 16777216.0f));
}

}  // namespace

// Returns the speed in x and the amplitude in y. Both depend only on the vertex number and the
// settings, so a vertex gets the same pair each frame without storing it; fresh random values
// would make the surface jump.
Vec2 WaterGridManager::WaveConstants(std::uint32_t k, float waveSpeed, float waveIntensity) {
  const std::uint64_t h = Mix(std::uint64_t(k) + 123u);
  return {Uniform(static_cast<std::uint32_t>(h), 0.0001f, waveSpeed),
          Uniform(static_cast<std::uint32_t>(h >> 32), 0.0001f, waveIntensity)};
}

void WaterGridManager::Start() {
  _waterLevel = -0.5f;
  GenerateWater();
  UpdateWater();
}

void WaterGridManager::GenerateWater() {
  _meshFilter = GetComponent<MeshFilter>();
  if (!_meshFilter) return;
  _meshFilter->SetMesh(nullptr);
  // UpdateWater applies the same lower limit and walks the buffers sized here, so a change of Xdim
  // or Ydim needs a new GenerateWater call.
  const int xd = std::max(Xdim, 1), yd = std::max(Ydim, 1);
  const std::size_t count = std::size_t(xd + 1) * std::size_t(yd + 1);
  _mesh = std::make_shared<Mesh>();
  _mesh->SetName("Water");
  _mesh->MarkDynamic();
  // 16-bit indices reach 65536 vertices: 255 x 255 cells still fit, while 256 x 255 cells have
  // 65792 vertices and need 32 bits.
  if (count > 65536) _mesh->SetIndexFormat(IndexFormat::UInt32);
  _vertices.assign(count, Vec3(0.0f));
  _colors.assign(count, Color(0.5f, 0.5f, 0.5f, 1.0f));
  _mesh->SetVertices(_vertices);
  _mesh->SetColors(_colors);
  // Moves the vertices to their grid places before the normals are computed. Until here they all
  // lie at zero, where the triangles have no area.
  UpdateWater();
  std::vector<Vec2> uvs(count);
  for (int i = 0; i <= yd; ++i)
    for (int j = 0; j <= xd; ++j)
      uvs[std::size_t(i) * std::size_t(xd + 1) + std::size_t(j)] = Vec2(float(j) / xd, float(i) / yd);
  std::vector<std::uint32_t> triangles;
  triangles.reserve(std::size_t(xd) * std::size_t(yd) * 6);
  const auto w = static_cast<std::uint32_t>(xd + 1);
  for (std::uint32_t i = 0; i < std::uint32_t(yd); ++i)
    for (std::uint32_t j = 0; j < std::uint32_t(xd); ++j) {
      const std::uint32_t a = i * w + j;
      // With 4 cells across, w is 5 and the first cell gives 0, 5, 1 and 1, 5, 6.
      triangles.insert(triangles.end(), {a, a + w, a + 1, a + 1, a + w, a + w + 1});
    }
  _mesh->SetUVs(std::move(uvs));
  _mesh->SetTriangles(std::move(triangles));
  _mesh->RecalculateNormals();
  _mesh->RecalculateTangents();
  _meshFilter->SetMesh(_mesh);
  if (WaterMaterial) WaterMaterial->SetFloat("_ShowColorOnly", 0);
}

void WaterGridManager::UpdateWater() {
  if (!_mesh || _vertices.empty()) return;
  const int xd = std::max(Xdim, 1), yd = std::max(Ydim, 1);
  const float t = static_cast<float>(GetEngine().GetTime().TimeSinceStart());
  const float base = WaveIntensity * 0.5f;
  // Without wave intensity there is nothing to divide by; the zero selects the plain mid grey
  // below.
  const float greyScale = WaveIntensity > 0 ? 1.0f / WaveIntensity : 0.0f;
  // Half the grid's size, which centres it on the object: 10 cells of 0.1 m run from -0.5 to 0.5.
  const float x0 = CellSizeInM * xd * 0.5f, z0 = CellSizeInM * yd * 0.5f;
  std::size_t k = 0;
  for (int i = 0; i <= yd; ++i) {
    for (int j = 0; j <= xd; ++j, ++k) {
      const Vec2 c = WaveConstants(static_cast<std::uint32_t>(k), WaveSpeed, WaveIntensity);
      // The amplitude is at most WaveIntensity, so an intensity of 0.2 keeps h between -0.1 and
      // 0.3. The vertex number multiplies the phase, which puts neighbours out of step and leaves
      // vertex 0 at rest at the base height.
      const float h = base + c.y * std::sin(c.x * t * static_cast<float>(k));
      _vertices[k] = Vec3(CellSizeInM * j - x0, h, CellSizeInM * i - z0);
      const float grey = greyScale > 0 ? h * greyScale : 0.5f;
      _colors[k] = Color(grey, grey, grey, 1.0f);
    }
  }
  // Positions and colours only: the triangles, UVs, normals and tangents stay on the GPU.
  _mesh->UpdateVertices(0, _vertices.data(), _colors.data(), static_cast<int>(_vertices.size()));
}

void WaterGridManager::Update() {
  UpdateWater();
  VimbraPlaneUtil* planes = VimbraPlaneUtil::Instance();
  // A missing plane manager counts as having found no plane.
  const float lowest = planes ? planes->GetLowestPlaneY() : VimbraPlaneUtil::kNoPlaneY;
  // Before any plane is found there is no floor to flood: hidden, rather than far overhead.
  if (lowest == VimbraPlaneUtil::kNoPlaneY) {
    SetVisible(false);
    return;
  }
  if (lowest != _leveledPlaneY) {
    _leveledPlaneY = lowest;
    _waterLevel = lowest + DepthUnder(lowest);
  }
  // Written every frame, so the grid stays centred on the world's vertical axis wherever the
  // object was placed.
  GetTransform().SetPosition(Vec3(0.0f, _waterLevel, 0.0f));
  SetVisible(true);
}

float WaterGridManager::DepthUnder(float planeY) const {
  // Held while the plane stays, so the water does not bob with the camera. From below the surface
  // the water is culled and nothing floods: over a desk seen from half a metre the water comes to
  // half the camera's height above it instead of 0.4 m.
  const Camera* camera = Camera::Main(GetEngine());
  if (!camera) return WaterDepthInM;
  const float headroom = camera->GetTransform().Position().y - planeY;
  // With WaterDepthInM at 0.4, a camera 0.5 m above the plane gives 0.25 m, one 1.6 m above gives
  // 0.4 m, and one below the plane gives 0. std::clamp requires WaterDepthInM not to be negative.
  return std::clamp(0.5f * headroom, 0.0f, WaterDepthInM);
}

void WaterGridManager::SetVisible(bool visible) {
  _visible = visible;
  if (auto* renderer = GetComponent<Renderer>()) renderer->SetEnabled(visible);
}

void WaterGridManager::OnDestroy() {
  // Reverses the 0 set by GenerateWater, which would otherwise stay on the material after this
  // component is gone.
  if (WaterMaterial) WaterMaterial->SetFloat("_ShowColorOnly", 1);
}

KELVARON_REGISTER_CLASS(WaterGridManager, [](auto& c) {
  c.Field("WaterDepthInM", &WaterGridManager::WaterDepthInM);
  c.Field("Xdim", &WaterGridManager::Xdim);
  c.Field("Ydim", &WaterGridManager::Ydim);
  c.Field("CellSizeInM", &WaterGridManager::CellSizeInM);
  c.Field("WaveSpeed", &WaterGridManager::WaveSpeed);
  c.Field("WaveIntensity", &WaterGridManager::WaveIntensity);
  c.Field("WaterMaterial", &WaterGridManager::WaterMaterial);
})

}  // namespace kelvaron
