#pragma once
// ShadowPlaneReceiver: a mesh over one detected plane that catches the shadows of virtual objects,
// with a feathered border (vertex alpha 0 on the boundary, 1 on a ring 0.2 m inside it, never more
// than 20 % of the way to the centre). The runtime's plane generator makes one per plane and binds
// it through Initialize(plane).
//
// Needs a MeshFilter and a MeshRenderer on its object, which sits at the world origin with identity
// rotation and unit scale (the mesh is made of world-space points). Hooks: on creation (takes the
// filter's mesh and the renderer), every frame. Each frame: nothing before Initialize; the object
// is destroyed once the plane is subsumed; the renderer is off while the plane is not tracking;
// otherwise the mesh is rebuilt when the boundary moved (any point by more than 1e-5 m).
//
// Triangles wind clockwise seen from the plane's normal side (the renderer's front faces): the
// runtime's boundaries run counter-clockwise from there, so each triangle lists its corners in
// reverse. UVs span 0..1 over the mesh's x and z extent; an extent of zero (a wall seen edge-on
// along x or z) maps that axis to 0 instead of dividing by zero.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "platform/ar/detected_plane_binding.hpp"

namespace kelvaron {

class Mesh;
class MeshRenderer;

class ShadowPlaneReceiver : public Component, public IDetectedPlaneBinding {
 public:
  void Initialize(const IArDetectedPlane* plane) override;
  const IArDetectedPlane* GetPlane() const { return _detectedPlane; }
  bool HasAnchorsAttached() const;

  void OnCreate() override;
  void Update() override;

  // The mesh for a boundary polygon around `centre` (shared with tests and benchmarks).
  struct Geometry {
    std::vector<Vec3> vertices;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<std::uint32_t> indices;
  };
  static void BuildGeometry(const std::vector<Vec3>& boundary, const Vec3& centre, Geometry& out);
  // Same count and every point within 1e-5 m of its counterpart.
  static bool SameBoundary(const std::vector<Vec3>& a, const std::vector<Vec3>& b);

  int MeshBuilds() const { return _meshBuilds; }

 private:
  void TakeComponents();
  void UpdateMeshIfNeeded();

  const IArDetectedPlane* _detectedPlane = nullptr;
  std::vector<Vec3> _previousFrameMeshVertices;
  std::vector<Vec3> _boundary;
  Vec3 _planeCenter{0.0f};
  Geometry _geometry;
  std::shared_ptr<Mesh> _mesh;
  Ref<MeshRenderer> _meshRenderer;
  int _meshBuilds = 0;
};

}  // namespace kelvaron
