#pragma once
// The depth-mesh grid: a fixed grid of one vertex per depth pixel whose positions the depth-mesh
// vertex shader ("Kelvaron/DepthMesh" and the wrap shaders) computes from a depth texture. The CPU
// builds it once; afterwards only material properties change.
//
// Vertex k = y * width + x stands for depth pixel (x, y); its placeholder position is
// (x * 0.01, -y * 0.01, 0) + _defaultMeshOffset, far from the scene, and its normal (0, 0, -1).
// Bounds are fixed (a 50 m cube about the origin) since the shader moves the vertices; the CPU copy
// is released after upload. Shader properties (on the renderer's own material):
//   "_CurrentDepthTexture"  the depth texture, or a frozen snapshot of it
//   "_FocalLengthX/Y", "_PrincipalPointX/Y", "_ImageDimensionsX/Y"  the depth intrinsics
//   "_TriangleConnectivityCutOff"  metres of depth step between neighbours that break the surface
//   "_VertexModelTransform"  depth camera to world for the frame whose depth is shown
//   "_ClipRadius", "_AspectRatio"  the wrap's visible disc (0 or 1 and above: no clipping)
#include <memory>
#include <string>

#include "core/math.hpp"

namespace kelvaron {

class Material;
class Mesh;

class DepthMeshGrid {
 public:
  DepthMeshGrid() = delete;

  static constexpr Vec3 _defaultMeshOffset{-100.0f, -100.0f, -100.0f};
  static constexpr float _triangleConnectivityCutOff = 0.5f;
  static const std::string _vertexModelTransformPropertyName;

  // The grid for a width x height depth image; null when either is below 1.
  static std::shared_ptr<Mesh> Create(int width, int height);
  // Sets the hub's depth texture, intrinsics and the connectivity cut-off on `material`.
  static void SetCreationProperties(Material& material);
};

}  // namespace kelvaron
