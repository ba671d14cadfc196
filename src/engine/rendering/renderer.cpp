/*
 * Pairs a mesh's sub-meshes with the renderer's materials to make render items, and finds the
 * world box around them. Materials stay shared until GetMaterial or GetMaterials is called, which
 * puts a private copy in each filled slot; _instanced remembers which slots already hold one.
 */
#include "engine/rendering/renderer.hpp"

#include <algorithm>

#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

Material* Renderer::SharedMaterial() const { return SharedMaterialPtr().get(); }

const std::shared_ptr<Material>& Renderer::SharedMaterialPtr() const {
  // Gives the returned reference something lasting to point to when there are no materials.
  static const std::shared_ptr<Material> none;
  return SharedMaterials.empty() ? none : SharedMaterials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (SharedMaterials.empty()) SharedMaterials.resize(1);
  SharedMaterials[0] = std::move(material);
  // The new material counts as shared again, so the next GetMaterials copies it before handing it
  // out.
  if (!_instanced.empty()) _instanced[0] = false;
}

Material* Renderer::GetMaterial() {
  // Copies the materials of all slots, not just the first.
  auto all = GetMaterials();
  return all.empty() ? nullptr : all.front();
}

std::vector<Material*> Renderer::GetMaterials() {
  _instanced.resize(SharedMaterials.size(), false);
  std::vector<Material*> out;
  for (std::size_t i = 0; i < SharedMaterials.size(); ++i) {
    auto& slot = SharedMaterials[i];
    if (slot && !_instanced[i]) {
      slot = std::make_shared<Material>(*slot);
      _instanced[i] = true;
    }
    out.push_back(slot.get());
  }
  return out;
}

int Renderer::Layer() const { return GetObject().Layer(); }

Bounds Renderer::WorldBounds() const {
  Bounds local = LocalBounds();
  Mat4 m = GetTransform().LocalToWorldMatrix();
  // Starts as a point at the transformed centre, which lies inside the result and so adds no extra
  // space.
  Bounds world{Vec3(m * Vec4(local.center, 1.0f)), Vec3(0.0f)};
  // The eight corners of the local box, transformed, enclose the world box.
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks one axis's sign: 5 gives (1, -1, 1).
    Vec3 corner = local.center + local.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    world.Encapsulate(Vec3(m * Vec4(corner, 1.0f)));
  }
  return world;
}

void Renderer::CollectRenderItems(const Camera&, std::vector<RenderItem>& out) {
  Mesh* mesh = DrawnMesh();
  if (!mesh) return;
  const Mat4 model = GetTransform().LocalToWorldMatrix();
  // Three sub-meshes with two materials draw only the first two; surplus materials are ignored.
  const int subMeshes = std::min<int>(mesh->SubMeshCount(), static_cast<int>(SharedMaterials.size()));
  for (int i = 0; i < subMeshes; ++i)
    if (Material* m = SharedMaterials[static_cast<std::size_t>(i)].get())
      out.push_back({mesh, i, model, m});
}

KELVARON_REGISTER_CLASS(Renderer, [](auto& c) {
  c.Field("Materials", &Renderer::SharedMaterials);
  c.Field("SortingOrder", &Renderer::SortingOrder);
  c.Field("CastShadows", &Renderer::CastShadows);
  c.Field("ReceiveShadows", &Renderer::ReceiveShadows);
})

}  // namespace kelvaron
