#pragma once
// The flat horizontal regions of a mesh surface (a scanned floor, a desk top), as plane
// candidates for the plane detector. A scan has no faces to name, so they are found from its
// triangles: near-horizontal triangles (within 12 degrees) are binned by height, every height band
// that holds at least kMinArea of them becomes a level, and each connected patch of a level (in
// 8 cm cells) large enough becomes one candidate, at the area-weighted mean height of its
// triangles, with the patch's bounding rectangle as extent. Candidates face up (floors, tables;
// ceilings are not looked for) and accept points as far off the plane as the scan is rough.
#include <vector>

#include "backends/vimbra/plane_detector.hpp"
#include "backends/vimbra/world.hpp"

namespace kelvaron::vimbra {

struct MeshPlaneSettings {
  float minArea = 0.08f;     // m2 of flat triangles for a level and for a patch
  float bandHalf = 0.025f;   // metres: triangles this close to a level's height belong to it
  float cellSize = 0.08f;    // metres: patches connect through cells of this size
  float tolerance = 0.03f;   // metres off the plane that still count as on it
};

// Nothing for meshes with few triangles (hand-made shapes have box and plane surfaces for that).
std::vector<PlaneCandidate> FindMeshPlanes(int surfaceIndex, const Surface& mesh,
                                           const MeshPlaneSettings& settings = {});

}  // namespace kelvaron::vimbra
