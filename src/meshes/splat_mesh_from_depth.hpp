#pragma once
// Makes a splat conform to the real surface under it: on start, the 0.2 m square of the object's
// x-z plane is projected to a screen window, sampled Width x Height times through the depth map
// and turned into a small readable mesh of world-axis offsets from the object's position (divided
// by the object's scale, so that a scaled splat still lands on the surface), given to the mesh
// filter and the mesh collider; the object's rotation becomes the identity. The square is in the
// object's space, so a scaled splat covers a scaled square.
//
// A sample without depth, or whose depth lies farther off the splat's own plane than half the
// splat's width (another surface, seen past the edge of the one the splat landed on), lies on that
// plane, where the camera ray through it meets the plane (or at the object's position when the ray
// runs along the plane), never at the camera or on the surface behind the edge. A
// grid below 1 x 1 makes no mesh; a one-wide or one-high grid has its UVs at 0.5 across that axis.
// Without an initialised depth hub or a main camera the splat keeps its template's mesh.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class SplatMeshFromDepth : public Component {
 public:
  int Width = 10;
  int Height = 10;

  // The screen window (pixels) that the splat's square covers.
  Rect GetViewAlignedProjectedBoundingBox() const;
  void CreateMesh(Rect screenSpaceWindow);

  void Start() override;

  static std::vector<std::int32_t> GenerateTriangles(int width, int height);
};

}  // namespace kelvaron
