/*
 * Keeps a grid mesh aligned with the depth camera and can hold it still. Update sends the current
 * pose to the material and builds or rebuilds the grid, while the freeze flag stops both the pose
 * updates and the rebuilds for size. Freezing and unfreezing swap the material's depth texture
 * between a snapshot and the live one.
 */
#include "meshes/screen_space_depth_mesh_generator.hpp"

#include "depth/depth_source.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/scene_object.hpp"
#include "shared/depth_mesh_grid.hpp"
#include "shared/grid_triangulation.hpp"

namespace kelvaron {
namespace {

Material* OwnMaterial(const Component& c) {
  auto* renderer = c.GetComponent<MeshRenderer>();
  return renderer ? renderer->GetMaterial() : nullptr;
}

}  // namespace

std::vector<std::int32_t> ScreenSpaceDepthMeshGenerator::GenerateTriangles(int width, int height) {
  return GenerateGridTriangles(width, height);
}

void ScreenSpaceDepthMeshGenerator::InitializeMesh() {
  _gridWidth = DepthSource::DepthWidth();
  _gridHeight = DepthSource::DepthHeight();
  _mesh = DepthMeshGrid::Create(_gridWidth, _gridHeight);
  // If the first attempt yields no mesh, _initialized stays false and Update tries again next
  // frame.
  if (!_mesh) return;
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
  if (Material* material = OwnMaterial(*this)) DepthMeshGrid::SetCreationProperties(*material);
  _initialized = true;
}

void ScreenSpaceDepthMeshGenerator::Update() {
  Material* material = OwnMaterial(*this);
  // Skipping this while frozen is what preserves the pose: the material simply keeps the last
  // matrix it was given.
  if (!_freezeMesh && material)
    material->SetMatrix(DepthMeshGrid::_vertexModelTransformPropertyName,
                        DepthSource::LocalToWorldMatrix());
  if (!DepthSource::Initialized()) return;
  const bool resized = DepthSource::DepthWidth() != _gridWidth ||
                       DepthSource::DepthHeight() != _gridHeight;
  // A frozen mesh ignores size changes, since its snapshot belongs to the old size, but a first
  // grid is still built if none exists.
  if (!_initialized || (resized && !_freezeMesh)) InitializeMesh();
}

void ScreenSpaceDepthMeshGenerator::FreezeDepthFrame() {
  _freezeMesh = true;
  // A second freeze replaces the snapshot; the old one goes with its last reference.
  _staticDepthTexture = DepthSource::GetDepthTextureSnapshot(nullptr);
  if (Material* material = OwnMaterial(*this))
    material->SetTexture("_CurrentDepthTexture", _staticDepthTexture);
}

void ScreenSpaceDepthMeshGenerator::UnfreezeDepthFrame() {
  _freezeMesh = false;
  // The material is pointed back at the live texture before the component drops its own reference
  // to the snapshot.
  if (Material* material = OwnMaterial(*this))
    material->SetTexture("_CurrentDepthTexture", DepthSource::DepthTexture());
  _staticDepthTexture.reset();
  // Clears any movement, rotation or scaling given to the object, which would otherwise offset the
  // live surface.
  Transform& transform = GetTransform();
  transform.SetLocalPosition(Vec3(0.0f));
  transform.SetLocalRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
  transform.SetLocalScale(Vec3(1.0f));
}

void ScreenSpaceDepthMeshGenerator::OnDestroy() {
  _staticDepthTexture.reset();
}

KELVARON_REGISTER_CLASS(ScreenSpaceDepthMeshGenerator, [](auto& c) {
  c.Method("FreezeDepthFrame", &ScreenSpaceDepthMeshGenerator::FreezeDepthFrame);
  c.Method("UnfreezeDepthFrame", &ScreenSpaceDepthMeshGenerator::UnfreezeDepthFrame);
})

}  // namespace kelvaron
