#pragma once
// Draws the mesh of the MeshFilter on the same object with the renderer's materials.
#include "engine/rendering/renderer.hpp"

namespace kelvaron {

class MeshRenderer : public Renderer {
 public:
  Bounds LocalBounds() const override;

 protected:
  Mesh* DrawnMesh() const override;
};

}  // namespace kelvaron
