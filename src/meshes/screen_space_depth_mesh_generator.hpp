#pragma once
// A live depth mesh: the depth-mesh grid (depth_mesh_grid.hpp) on its object's mesh filter, drawn
// by the mesh renderer there with a depth-mesh material, following the current depth and camera
// pose every frame. Freezing keeps a snapshot of the depth texture and the pose of the last live
// frame, so the frozen surface stays fixed in the world while the camera moves; unfreezing returns
// to live depth, frees the snapshot and resets the object's local transform.
//
// Every frame: the pose (unless frozen), then the grid once the depth hub is initialised. While
// live, a depth image of another size rebuilds the grid. Without a mesh renderer or a material the
// component only keeps its state.
#include <memory>

#include "engine/component.hpp"

namespace kelvaron {

class Mesh;
class Texture2D;

class ScreenSpaceDepthMeshGenerator : public Component {
 public:
  void FreezeDepthFrame();
  void UnfreezeDepthFrame();
  void Update() override;
  void OnDestroy() override;

  bool Frozen() const { return _freezeMesh; }
  bool Initialized() const { return _initialized; }
  const std::shared_ptr<Mesh>& GridMesh() const { return _mesh; }
  const std::shared_ptr<Texture2D>& Snapshot() const { return _staticDepthTexture; }

  static std::vector<std::int32_t> GenerateTriangles(int width, int height);

 private:
  void InitializeMesh();

  std::shared_ptr<Mesh> _mesh;
  bool _freezeMesh = false;
  bool _initialized = false;
  std::shared_ptr<Texture2D> _staticDepthTexture;
  int _gridWidth = 0;
  int _gridHeight = 0;
};

}  // namespace kelvaron
