/*
 * Fills an empty mesh slot from the primitive named in the settings when the component is created,
 * and registers both settings for reflection under "Mesh" and "Primitive".
 */
#include "engine/rendering/mesh_filter.hpp"

#include "core/log.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/primitives.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void MeshFilter::OnCreate() {
  // A mesh that is already set wins over the primitive name.
  if (SharedMesh || Primitive.empty()) return;
  SharedMesh = CreatePrimitiveMesh(Primitive);
  if (!SharedMesh)
    Log::Error("MeshFilter on '" + GetObject().Name() + "': no primitive named \"" + Primitive +
               "\" (Quad, Cube, Sphere, Cylinder, Plane)");
}

KELVARON_REGISTER_CLASS(MeshFilter, [](auto& c) {
  c.Field("Mesh", &MeshFilter::SharedMesh);
  c.Field("Primitive", &MeshFilter::Primitive);
})

}  // namespace kelvaron
