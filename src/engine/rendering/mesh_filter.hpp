#pragma once
// Holds the mesh that a MeshRenderer on the same object draws.
#include <memory>
#include <string>

#include "engine/component.hpp"

namespace kelvaron {

class Mesh;

class MeshFilter : public Component {
 public:
  // Settings: a mesh asset ("Mesh"), or a built-in primitive by name ("Primitive": "Cube", ...)
  // that is created for this filter alone when no mesh is set.
  std::shared_ptr<Mesh> SharedMesh;
  std::string Primitive;

  Mesh* GetMesh() const { return SharedMesh.get(); }
  void SetMesh(std::shared_ptr<Mesh> mesh) { SharedMesh = std::move(mesh); }

  void OnCreate() override;
};

}  // namespace kelvaron
