#include "engine/rendering/renderer.hpp"

#include <algorithm>

#include "engine/scene_object.hpp"

namespace kelvaron {

Bounds Renderer::WorldBounds() const {
  Bounds local = LocalBounds();
  Mat4 m = GetTransform().LocalToWorldMatrix();
  Bounds world{Vec3(m * Vec4(local.center, 1.0f)), Vec3(0.0f)};
  // The eight corners of the local box, transformed, enclose the world box.
  for (int i = 0; i < 8; ++i) {
    Vec3 corner = local.center + local.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    world.Encapsulate(Vec3(m * Vec4(corner, 1.0f)));
  }
  return world;
}

}  // namespace kelvaron
