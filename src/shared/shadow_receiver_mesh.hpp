#pragma once
// ShadowReceiverMesh: a depth mesh (the depth-mesh grid of depth_mesh_grid.hpp, placed on the real
// surfaces by its vertex shader) that catches the shadows of virtual objects on the surfaces that
// lie between MinimumMeshDistance and MaximumMeshDistance from the camera. The depth-map transition
// and the depth pulse move MaximumMeshDistance; the shader sees the new value at the next frame.
//
// Needs a MeshFilter and a MeshRenderer on its object, which is expected at the world origin with
// identity rotation and unit scale. Hooks: on start (identity local rotation, takes the renderer's
// own material), every frame (pushes the distance range, the pose and the live depth texture, and
// builds the grid in the first frame in which the depth hub is initialised). Without a depth
// source the grid is never built and nothing is drawn.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Material;
class Mesh;

class ShadowReceiverMesh : public Component {
 public:
  static constexpr float _minimumMeshDistance = 0.0f;
  static constexpr float _maximumMeshDistance = 1000.0f;
  static constexpr Vec3 _defaultMeshOffset{-100.0f, -100.0f, -100.0f};  // as the grid's
  static constexpr const char* _vertexModelTransformPropertyName = "_VertexModelTransform";

  float MinimumMeshDistance = _minimumMeshDistance;  // metres
  float MaximumMeshDistance = _maximumMeshDistance;  // metres

  // The triangles of a width x height vertex grid, two per quad, clockwise with row 0 on top.
  static std::vector<std::uint32_t> GenerateTriangles(int width, int height);
  void InitializeMesh();
  void UpdateShaderVariables();

  void Start() override;
  void Update() override;

  bool IsInitialized() const { return _initialized; }
  Material* GetMaterial() const { return _material; }

 private:
  std::shared_ptr<Mesh> _mesh;
  bool _initialized = false;
  Material* _material = nullptr;
};

}  // namespace kelvaron
