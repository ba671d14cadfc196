/*
 * Builds a single mesh of N x N small quads and feeds the shaders that place them. Start reads the
 * two size fields and hands the mesh to the object's filter, so a later change to those fields
 * does not reach the mesh. Update writes only global shader values and does not depend on Start
 * having succeeded.
 */
#include "interaction/particles.hpp"

#include <cstdint>

#include "core/log.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/scene_object.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

// These strings are the link to the shaders: each must match the name the shader code declares, or
// the value written in Update reaches nothing.
const char* const Particles::kCameraViewMatrix = "_ParticleCameraViewMatrix";
const char* const Particles::kCameraViewProjectionMatrix = "_ParticleCameraViewProjectionMatrix";
const char* const Particles::kCameraNear = "_ParticleCameraNear";
const char* const Particles::kCameraFar = "_ParticleCameraFar";
const char* const Particles::kDepthIntrinsics = "_DepthIntrinsics";

std::shared_ptr<Mesh> Particles::BuildParticleMesh(int textureSize, float particleSize) {
  // 4 N^2 vertices must stay addressable by 32-bit indices (and by int counts).
  if (textureSize < 1 || textureSize > 16384) return nullptr;
  // Counting in size_t keeps the products exact. At N = 16384 there are 2^28 quads, so 2^30
  // vertices and about 1.6 billion indices, both below the int limit of 2^31 - 1.
  const std::size_t n = static_cast<std::size_t>(textureSize);
  const std::size_t count = n * n;
  // Starting at minus half the edge centres each quad on the origin: a size of 0.5 spans -0.25 to
  // 0.25 on x and y.
  const float s = particleSize, a = -particleSize / 2;
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals(count * 4, Vec3(0, 0, 1));
  std::vector<Vec2> uvs;
  std::vector<std::uint32_t> indices;
  vertices.reserve(count * 4);
  uvs.reserve(count * 4);
  indices.reserve(count * 6);
  // Corners are numbered lower left, lower right, upper left, upper right. Both triangles share
  // the edge 1-2 and wind the same way, so neither half faces away from the other.
  constexpr std::uint32_t kQuad[6] = {0, 2, 1, 2, 3, 1};
  for (std::size_t i = 0; i < count; ++i) {
    // Column and row of the texel, row by row: with N = 256, quad 257 is column 1, row 1 and gets
    // UV (1/256, 1/256).
    const float c = static_cast<float>(i % n), r = static_cast<float>(i / n);
    const Vec2 uv(c / static_cast<float>(n), r / static_cast<float>(n));
    vertices.insert(vertices.end(), {{a, a, 0}, {a + s, a, 0}, {a, a + s, 0}, {a + s, a + s, 0}});
    // One UV for all four corners makes them look up the same texel, so the quad moves as a whole;
    // the corner's own offset stays in the vertex position.
    uvs.insert(uvs.end(), 4, uv);
    const auto base = static_cast<std::uint32_t>(i * 4);
    for (std::uint32_t k : kQuad) indices.push_back(base + k);
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName("Particles");
  // N = 127 gives 64516 vertices and keeps the default index format; N = 128 gives 65536 and needs
  // the wider one.
  if (count * 4 > 65535) mesh->SetIndexFormat(IndexFormat::UInt32);
  mesh->SetVertices(std::move(vertices));
  mesh->SetNormals(std::move(normals));
  mesh->SetUVs(std::move(uvs));
  mesh->SetTriangles(std::move(indices), 0, false);
  // The shader places every quad; the engine must never cull them.
  mesh->SetBounds({Vec3(0.0f), Vec3(5000.0f)});
  return mesh;
}

void Particles::Start() {
  auto* filter = GetComponent<MeshFilter>();
  if (!filter) {
    Log::Error("Particles on '" + GetObject().Name() + "' needs a MeshFilter; no particles drawn.");
    return;
  }
  auto mesh = BuildParticleMesh(ParticleTextureSize, ParticleSize);
  if (!mesh) {
    Log::Error("Particles on '" + GetObject().Name() + "': ParticleTextureSize must be 1..16384, got " +
               std::to_string(ParticleTextureSize) + "; no particles drawn.");
    return;
  }
  filter->SetMesh(std::move(mesh));
}

void Particles::Update() {
  Camera* camera = Camera::Main(GetEngine());
  IRenderDevice* device = GetEngine().Service<IRenderDevice>();
  if (!camera || !device) return;
  const Mat4 view = camera->WorldToCameraMatrix();
  device->SetGlobalMatrix(kCameraViewMatrix, view);
  // The order matters: a world point goes through the view first, then the projection.
  device->SetGlobalMatrix(kCameraViewProjectionMatrix, camera->ProjectionMatrix() * view);
  device->SetGlobalFloat(kCameraNear, camera->NearClipPlane);
  device->SetGlobalFloat(kCameraFar, camera->FarClipPlane);
  const Vec2i size = DepthSource::ImageDimensions();
  const Vec2 focal = DepthSource::FocalLength();
  // Packed as width, height, focal x, focal y; the shaders must unpack it in this order.
  device->SetGlobalVector(kDepthIntrinsics,
                          Vec4(float(size.x), float(size.y), focal.x, focal.y));
}

KELVARON_REGISTER_CLASS(Particles, [](auto& c) {
  c.Field("ParticleSize", &Particles::ParticleSize);
  c.Field("ParticleTextureSize", &Particles::ParticleTextureSize);
})

}  // namespace kelvaron
