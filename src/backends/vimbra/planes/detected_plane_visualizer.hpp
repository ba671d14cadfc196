#pragma once
// The runtime's per-plane visualiser: shows one detected plane as a flat mesh of its boundary
// polygon on the MeshFilter and MeshRenderer of its object (the generator makes one per plane).
// The mesh follows the boundary as the plane grows; the renderer is off while the plane is not
// tracking; the object is destroyed once another plane has absorbed the plane.
//
// `AnchoredObject` (optional, usually a shadow receiver below this object) is active exactly while
// the plane has at least one anchor: shadows are caught only where something has been placed.
//
// Triangles wind clockwise seen from the plane's normal side, the renderer's front faces; UVs are
// the world x and z in metres, so that a tiled texture keeps its scale as the plane grows.
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "platform/ar/detected_plane_binding.hpp"

namespace kelvaron {

class IArAnchor;
class SceneObject;

class DetectedPlaneVisualizer : public Component, public IDetectedPlaneBinding {
 public:
  Ref<SceneObject> AnchoredObject;

  void Initialize(const IArDetectedPlane* plane) override;
  const IArDetectedPlane* Plane() const { return _plane; }
  void Update() override;

 private:
  void RebuildIfChanged();

  const IArDetectedPlane* _plane = nullptr;
  std::vector<Vec3> _boundary;
  std::vector<Vec3> _previous;
  std::vector<const IArAnchor*> _anchors;
};

}  // namespace kelvaron
