/*
 * Builds a depth grid, then captures one depth texture and camera pose into its material and
 * leaves them alone. Update moves through these stages over separate frames: wait for depth, build
 * the grid, grab. _frameGrabbed ends the sequence, and ClearFrame, also run on destruction, lets
 * go of the texture.
 */
#include "meshes/screen_space_material_wrap_mesh.hpp"

#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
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

std::vector<std::int32_t> ScreenSpaceMaterialWrapMesh::GenerateTriangles(int width, int height) {
  return GenerateGridTriangles(width, height);
}

void ScreenSpaceMaterialWrapMesh::InitializeMesh() {
  _gridWidth = DepthSource::DepthWidth();
  _gridHeight = DepthSource::DepthHeight();
  _mesh = DepthMeshGrid::Create(_gridWidth, _gridHeight);
  // A failed first build leaves _initialized false, so Update repeats it and no automatic grab
  // happens before a grid exists.
  if (!_mesh) return;
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
  if (Material* material = OwnMaterial(*this)) DepthMeshGrid::SetCreationProperties(*material);
  _initialized = true;
}

void ScreenSpaceMaterialWrapMesh::Update() {
  const bool depth = DepthSource::Initialized();
  // Once a frame is grabbed the size no longer matters, because the grid has to keep matching the
  // snapshot.
  const bool resized = depth && !_frameGrabbed &&
                       (DepthSource::DepthWidth() != _gridWidth ||
                        DepthSource::DepthHeight() != _gridHeight);
  if (!_initialized || resized) {
    if (depth) InitializeMesh();
    // Returns even after a successful build, which puts the grab in a later frame.
    return;
  }
  if (depth && !_frameGrabbed) GrabNewFrame();
}

// Calling this again replaces both snapshot and pose, so the wrap moves to the surfaces in view at
// that time.
void ScreenSpaceMaterialWrapMesh::GrabNewFrame() {
  _staticDepthTexture = DepthSource::GetDepthTextureSnapshot(nullptr);
  if (Material* material = OwnMaterial(*this)) {
    material->SetTexture("_CurrentDepthTexture", _staticDepthTexture);
    material->SetFloat("_ClipRadius", 0.0f);
    const Input& input = GetEngine().GetInput();
    // Width over height: 1080 x 2400 gives 0.45. A screen height of zero falls back to 1 instead
    // of dividing by it.
    material->SetFloat("_AspectRatio", input.ScreenHeight() > 0
                                           ? static_cast<float>(input.ScreenWidth()) /
                                                 static_cast<float>(input.ScreenHeight())
                                           : 1.0f);
    material->SetMatrix(DepthMeshGrid::_vertexModelTransformPropertyName,
                        DepthSource::LocalToWorldMatrix());
  }
  // Set even when there is no material, so Update does not take a new snapshot every frame.
  _frameGrabbed = true;
}

// _frameGrabbed stays true, so Update does not grab again after a clear; only a direct call to
// GrabNewFrame does. With no snapshot held, the material is left untouched.
void ScreenSpaceMaterialWrapMesh::ClearFrame() {
  // The material holds the snapshot too; both references go so that the texture is freed.
  if (_staticDepthTexture)
    if (Material* material = OwnMaterial(*this))
      material->SetTexture("_CurrentDepthTexture", std::shared_ptr<Texture>());
  _staticDepthTexture.reset();
}

void ScreenSpaceMaterialWrapMesh::OnDestroy() {
  ClearFrame();
}

KELVARON_REGISTER_CLASS(ScreenSpaceMaterialWrapMesh, [](auto& c) {
  c.Method("GrabNewFrame", &ScreenSpaceMaterialWrapMesh::GrabNewFrame);
  c.Method("ClearFrame", &ScreenSpaceMaterialWrapMesh::ClearFrame);
})

}  // namespace kelvaron
