/*
 * Shows the current depth image as a grid mesh whose vertices the shader places. Start fetches the
 * renderer's material, and each Update refreshes its per-frame properties, then tries to build the
 * mesh until the depth source is ready with a usable size. After that only material properties
 * change.
 */
#include "shared/shadow_receiver_mesh.hpp"

#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/texture.hpp"
#include "shared/depth_mesh_grid.hpp"
#include "shared/grid_triangulation.hpp"

namespace kelvaron {

// The same index list that DepthMeshGrid::Create puts into the mesh; a 2 x 2 grid gives 0, 1, 2,
// 1, 3, 2.
std::vector<std::uint32_t> ShadowReceiverMesh::GenerateTriangles(int width, int height) {
  return GenerateGridIndices(width, height);
}

void ShadowReceiverMesh::Start() {
  GetTransform().SetLocalRotation(Quat(1, 0, 0, 0));
  // Without a renderer the material stays empty: shader updates are skipped, but the mesh is still
  // built.
  if (auto* renderer = GetComponent<MeshRenderer>()) _material = renderer->GetMaterial();
  UpdateShaderVariables();
}

void ShadowReceiverMesh::Update() {
  UpdateShaderVariables();
  if (!_initialized && DepthSource::Initialized()) InitializeMesh();
}

void ShadowReceiverMesh::UpdateShaderVariables() {
  if (!_material) return;
  _material->SetFloat("_MinimumMeshDistance", MinimumMeshDistance);
  _material->SetFloat("_MaximumMeshDistance", MaximumMeshDistance);
  // Read together with the texture below, since the matrix has to belong to the frame whose depth
  // is shown.
  _material->SetMatrix(_vertexModelTransformPropertyName, DepthSource::LocalToWorldMatrix());
  _material->SetTexture("_CurrentDepthTexture", DepthSource::DepthTexture());
}

void ShadowReceiverMesh::InitializeMesh() {
  const int width = DepthSource::DepthWidth(), height = DepthSource::DepthHeight();
  // Stricter than Create, which accepts a size of 1 but then yields no triangles. Returning here
  // leaves _initialized false, so the next Update tries again.
  if (width < 2 || height < 2) return;
  _mesh = DepthMeshGrid::Create(width, height);
  if (!_mesh) return;
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
  // The intrinsics are read once, along with the mesh size, unlike the texture and matrix that
  // follow the source each frame.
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
