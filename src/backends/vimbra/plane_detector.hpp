#pragma once
// Plane detection for the desktop runtime. The world's flat faces that are horizontal or
// vertical (floor, ceiling, walls, table and shelf tops, the sides of large boxes) are the
// planes there are to find. Each raw depth image marks the parts of them that it measured, in
// cells of a grid laid on each face; a face becomes a detected plane once enough of it has been
// measured, and its boundary polygon (the convex hull of the measured cells, inside the face)
// grows as more is seen. Parts of one face measured far apart first become separate planes;
// when they grow together the younger is subsumed by the older, which takes over its cells.
#include <cstdint>
#include <deque>
#include <vector>

#include "backends/vimbra/depth_sensor.hpp"
#include "backends/vimbra/vimbra_trackables.hpp"
#include "backends/vimbra/world.hpp"

namespace kelvaron::vimbra {

// A flat face of a world surface that can become a detected plane.
struct PlaneCandidate {
  int surface = -1;
  Vec3 centre{0.0f};
  Vec3 normal{0, 1, 0};  // the side it is seen from (two-sided planes turn to the first view)
  Vec3 axisU{1, 0, 0};   // in-plane axes, axisU x normal = axisV (a proper frame)
  Vec3 axisV{0, 0, 1};
  Vec2 half{0.0f};  // half sizes along axisU and axisV
  bool twoSided = false;
  float tolerance = 0.01f;  // metres off the face that still count as on it
};

// The faces of a world that qualify: horizontal or vertical within 10 degrees, at least 0.04 m2;
// for mesh surfaces, the flat horizontal regions that mesh_planes.hpp finds in them.
std::vector<PlaneCandidate> FindPlaneCandidates(const World& world);

class PlaneDetector {
 public:
  static constexpr float kCellSize = 0.08f;  // metres
  static constexpr int kCellsToDetect = 8;   // measured cells before a face is a plane
  static constexpr int kJoinCells = 6;       // new cells this close to a plane join it

  PlaneDetector(const World& world, const SessionTracking* session);

  // Adds a face to look for, found by other means than the world (planes fitted to recorded
  // depth); returns the surface id that scans given to Observe use for it.
  int AddCandidate(PlaneCandidate candidate);
  // Stops every plane (the world they belong to was left); they stay readable.
  void Retire();

  // Marks what one raw depth image measured: pixels with raw depth on a candidate face.
  void Observe(const DepthScan& scan, const DepthImage16& raw, const Pose& sensorPose,
               std::uint64_t frameIndex);

  void GetPlanes(std::vector<const IArDetectedPlane*>& planes, TrackableQueryFilter filter,
                 std::uint64_t currentFrame) const;
  // Whether `trackable` is one of this detector's planes.
  VimbraPlane* Find(const IArTrackable* trackable);
  // The nearest plane hit along a ray (unit direction) by the plane kinds among `flags`.
  bool Raycast(const Vec3& origin, const Vec3& direction, TrackableHitFlags flags,
               ArHit& hit) const;
  const std::vector<PlaneCandidate>& Candidates() const { return _candidates; }

 private:
  struct Face {
    int width = 0, height = 0;  // grid size in cells
    std::vector<int> owner;     // per cell: -2 unseen, -1 seen and pending, else plane slot
    int pending = 0;
    bool oriented = false;    // two-sided faces: normal turned to the first view
    std::vector<int> planes;  // live planes of this face (slots into _planes)
  };
  struct PlaneCells {
    int face = 0;
    Vec2i lo{0}, hi{0};  // cell bounds, inclusive
    std::vector<Vec2i> cells;
  };

  void AddFace(const PlaneCandidate& c);
  void Mark(int faceIndex, Vec2i cell, std::vector<int>& touched);
  void Adopt(int slot, int faceIndex, Vec2i cell);
  void MergeTouching(int faceIndex, std::vector<int>& touched);
  void Rebuild(int slot, std::uint64_t frameIndex);

  const SessionTracking* _session;
  std::vector<PlaneCandidate> _candidates;
  std::vector<std::vector<int>> _facesOfSurface;
  std::vector<Face> _faces;
  std::deque<VimbraPlane> _planes;  // stable addresses, in the order detected
  std::vector<PlaneCells> _cells;   // per plane slot
};

}  // namespace kelvaron::vimbra
