/*
 * Builds a flat grid with one vertex per depth pixel and keeps its material supplied with the
 * current depth texture, depth-to-world matrix and distance limits. Start caches the material and
 * Update refreshes those values each frame. Once the depth source is ready, InitializeMesh builds
 * the grid, hands it to the mesh filter and sends the focal length, principal point and image size
 * a single time. Without a cached material the grid is still built, but no shader values are sent.
 */
#include "meshes/shadow_receiver_mesh.hpp"

#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {

std::vector<std::uint32_t> ShadowReceiverMesh::GenerateTriangles(int width, int height) {
  std::vector<std::uint32_t> indices;
  if (width < 2 || height < 2) return indices;
  indices.reserve(static_cast<std::size_t>(width - 1) * (height - 1) * 6);
  const auto w = static_cast<std::uint32_t>(width);
  for (std::uint32_t y = 0; y + 1 < static_cast<std::uint32_t>(height); ++y)
    for (std::uint32_t x = 0; x + 1 < w; ++x) {
      const std::uint32_t b = y * w + x;
      // Two triangles per cell, sharing the edge from b + 1 to b + w. In a grid 3 wide and 2 high
      // the first cell has b = 0 and gives 0, 1, 3 and 1, 4, 3.
      indices.insert(indices.end(), {b, b + 1, b + w, b + 1, b + w + 1, b + w});
    }
  return indices;
}

void ShadowReceiverMesh::Start() {
  GetTransform().SetLocalRotation(Quat(1, 0, 0, 0));
  if (auto* renderer = GetComponent<MeshRenderer>()) _material = renderer->GetMaterial();
  UpdateShaderVariables();
}

void ShadowReceiverMesh::Update() {
  UpdateShaderVariables();
  // A depth image below 2 x 2 makes InitializeMesh return with _initialized still false, so the
  // build is tried again next frame.
  if (!_initialized && DepthSource::Initialized()) InitializeMesh();
}

void ShadowReceiverMesh::UpdateShaderVariables() {
  if (!_material) return;
  _material->SetFloat("_MinimumMeshDistance", MinimumMeshDistance);
  _material->SetFloat("_MaximumMeshDistance", MaximumMeshDistance);
  _material->SetMatrix(_vertexModelTransformPropertyName, DepthSource::LocalToWorldMatrix());
  _material->SetTexture("_CurrentDepthTexture", DepthSource::DepthTexture());
}

void ShadowReceiverMesh::InitializeMesh() {
  const int width = DepthSource::DepthWidth(), height = DepthSource::DepthHeight();
  if (width < 2 || height < 2) return;
  std::vector<Vec3> vertices;
  vertices.reserve(static_cast<std::size_t>(width) * height);
  // Row by row, as GenerateTriangles expects: pixel (x, y) becomes vertex y * width + x. Pixel
  // (10, 20) lies at (0.1, -0.2) plus the offset.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      vertices.emplace_back(x * 0.01f + _defaultMeshOffset.x, -y * 0.01f + _defaultMeshOffset.y,
                            _defaultMeshOffset.z);
  _mesh = std::make_shared<Mesh>();
  _mesh->SetName("ShadowReceiverMesh");
  _mesh->SetIndexFormat(IndexFormat::UInt32);
  // Must come before SetVertices, whose argument is moved from, so the vertex count is still there
  // to read.
  _mesh->SetNormals(std::vector<Vec3>(vertices.size(), Vec3(0, 0, -1)));
  _mesh->SetVertices(std::move(vertices));
  _mesh->SetTriangles(GenerateTriangles(width, height), 0, false);
  _mesh->SetBounds({Vec3(0.0f), Vec3(25.0f)});
  _mesh->UploadMeshData(true);
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
  if (_material) {
    const Vec2 focal = DepthSource::FocalLength(), principal = DepthSource::PrincipalPoint();
    const Vec2i dimensions = DepthSource::ImageDimensions();
    _material->SetFloat("_FocalLengthX", focal.x);
    _material->SetFloat("_FocalLengthY", focal.y);
    _material->SetFloat("_PrincipalPointX", principal.x);
    _material->SetFloat("_PrincipalPointY", principal.y);
    _material->SetInt("_ImageDimensionsX", dimensions.x);
    _material->SetInt("_ImageDimensionsY", dimensions.y);
  }
  _initialized = true;
}

KELVARON_REGISTER_CLASS(ShadowReceiverMesh, [](auto& c) {
  c.Field("MinimumMeshDistance", &ShadowReceiverMesh::MinimumMeshDistance);
  c.Field("MaximumMeshDistance", &ShadowReceiverMesh::MaximumMeshDistance);
})

}  // namespace kelvaron
