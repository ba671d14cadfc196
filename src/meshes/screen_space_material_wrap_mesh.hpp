#pragma once
// One frozen wrap: the depth-mesh grid drawn with a wrap material over a snapshot of the depth
// texture and the camera pose of the frame it was taken in, so it stays on the real surfaces it
// covered while the camera moves. It builds its grid in its first frame with depth and takes its
// snapshot in the next; from then on neither texture nor pose changes. While no snapshot has been
// taken, a depth image of another size rebuilds the grid. The snapshot is freed by ClearFrame and
// when the wrap is destroyed.
#include <memory>

#include "engine/component.hpp"

namespace kelvaron {

class Mesh;
class Texture2D;

class ScreenSpaceMaterialWrapMesh : public Component {
 public:
  void GrabNewFrame();
  void ClearFrame();
  void Update() override;
  void OnDestroy() override;

  bool FrameGrabbed() const { return _frameGrabbed; }
  const std::shared_ptr<Texture2D>& Snapshot() const { return _staticDepthTexture; }
  const std::shared_ptr<Mesh>& GridMesh() const { return _mesh; }

  static std::vector<std::int32_t> GenerateTriangles(int width, int height);

 private:
  void InitializeMesh();

  std::shared_ptr<Mesh> _mesh;
  bool _initialized = false;
  std::shared_ptr<Texture2D> _staticDepthTexture;
  bool _frameGrabbed = false;
  int _gridWidth = 0;
  int _gridHeight = 0;
};

}  // namespace kelvaron
