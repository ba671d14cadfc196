#pragma once
// PointCloudGenerator: a snapshot of the depth image as world-space points. On request every depth
// pixel with depth becomes a point coloured by its distance through the Turbo ramp (0.4 m to 7 m,
// clamped), replacing the previous cloud; pixels without depth (0) add nothing.
//
// Needs a MeshFilter (and a renderer with a point material using vertex colours). Hooks: on start
// (creates the mesh, 32-bit indices), every frame (notes when the depth hub is initialised).
// ComputePointCloud does nothing before then.
#include <memory>

#include "engine/component.hpp"

namespace kelvaron {

class Mesh;

class PointCloudGenerator : public Component {
 public:
  static constexpr float _minVisualizationDistanceM = 0.4f;
  static constexpr float _maxVisualizationDistanceM = 7.0f;

  bool UseRawDepth = false;

  void ComputePointCloud();
  void Start() override;
  void Update() override;

  const std::shared_ptr<Mesh>& GetMesh() const { return _mesh; }

 private:
  bool _initialized = false;
  std::shared_ptr<Mesh> _mesh;
};

}  // namespace kelvaron
