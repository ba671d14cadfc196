/*
 * Looks up the MeshFilter beside it on each call instead of caching its mesh, so a mesh swapped on
 * the filter reaches the bounds and the draws together.
 */
#include "engine/rendering/mesh_renderer.hpp"

#include "engine/reflection.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

Mesh* MeshRenderer::DrawnMesh() const {
  auto* filter = GetComponent<MeshFilter>();
  return filter ? filter->GetMesh() : nullptr;
}

Bounds MeshRenderer::LocalBounds() const {
  Mesh* mesh = DrawnMesh();
  return mesh ? mesh->GetBounds() : Bounds{};
}

KELVARON_REGISTER_CLASS(MeshRenderer, [](auto& c) { c.template Base<Renderer>(); })

}  // namespace kelvaron
