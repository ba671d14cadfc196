/*
 * Turns flat world faces into planes as depth pixels land on them, and answers queries and rays
 * against the result. The constructor lays one grid on each candidate face, so _candidates and
 * _faces share an index, while _planes and _cells share a slot. Observe drives a frame: Mark
 * assigns cells, faces with enough pending cells open a slot, MergeTouching joins planes that
 * meet, and Rebuild then derives boundary, pose and type for the slots that changed.
 */
#include "backends/vimbra/plane_detector.hpp"

#include <algorithm>
#include <cmath>

#include "backends/vimbra/mesh_planes.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

constexpr float kFlatCos = 0.9848f;  // cos 10 degrees
constexpr int kUnseen = -2;
constexpr int kPending = -1;

bool Qualifies(const PlaneCandidate& c) {
  const float up = std::abs(c.normal.y);
  const bool flat = up >= kFlatCos || up <= std::sqrt(1.0f - kFlatCos * kFlatCos);
  return flat && 4.0f * c.half.x * c.half.y >= 0.04f;
}

// Positive when b lies left of the line from o to a, zero when the three are collinear.
float Cross(Vec2 o, Vec2 a, Vec2 b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Convex hull, counter-clockwise (monotone chain); collinear points dropped.
std::vector<Vec2> ConvexHull(std::vector<Vec2> points) {
  std::sort(points.begin(), points.end(),
            [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return points;
  std::vector<Vec2> hull(points.size() * 2);
  std::size_t k = 0;
  for (const Vec2& p : points) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // The way back starts at the second last point, since the last already ends the lower chain, and
  // `lower` keeps its pops out of that chain. It ends on the starting point again, which the
  // resize below drops.
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  hull.resize(k - 1);
  return hull;
}

// Area centroid of a convex polygon (its vertex mean when degenerate).
Vec2 Centroid(const std::vector<Vec2>& polygon) {
  Vec2 sum(0.0f), mean(0.0f);
  float area = 0.0f;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    const float w = a.x * b.y - b.x * a.y;
    area += w;
    sum += (a + b) * w;
    mean += a / float(polygon.size());
  }
  // `area` is twice the signed area, so three times it is the usual six. The unit square at the
  // origin gives area 2 and sum (3, 3), hence (0.5, 0.5).
  return std::abs(area) > 1e-9f ? sum / (3.0f * area) : mean;
}

// Expects counter-clockwise vertices; points on an edge count as inside.
bool InsideConvex(const std::vector<Vec2>& polygon, Vec2 p) {
  if (polygon.size() < 3) return false;
  for (std::size_t i = 0; i < polygon.size(); ++i)
    if (Cross(polygon[i], polygon[(i + 1) % polygon.size()], p) < 0) return false;
  return true;
}

void AddBoxFaces(int index, const Surface& s, std::vector<PlaneCandidate>& out) {
  const Vec3 half = s.size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      Vec3 local(0.0f);
      local[axis] = sign;
      // The next two axes in cyclic order span the face: for axis 0, axisU runs along the box's y
      // and `half` holds its y and z half sizes.
      const int b = (axis + 1) % 3, c = (axis + 2) % 3;
      Vec3 eb(0.0f);
      eb[b] = 1.0f;
      PlaneCandidate f;
      f.surface = index;
      f.normal = s.pose.rotation * local;
      f.centre = s.pose.position + f.normal * half[axis];
      f.axisU = s.pose.rotation * eb;
      f.axisV = glm::cross(f.axisU, f.normal);
      f.half = Vec2(half[b], half[c]);
      out.push_back(f);
    }
  }
}

}  // namespace

std::vector<PlaneCandidate> FindPlaneCandidates(const World& world) {
  std::vector<PlaneCandidate> all, out;
  for (std::size_t i = 0; i < world.surfaces.size(); ++i) {
    const Surface& s = world.surfaces[i];
    if (s.type == ShapeType::Box) {
      AddBoxFaces(int(i), s, all);
    } else if (s.type == ShapeType::Plane) {
      PlaneCandidate f;
      f.surface = int(i);
      f.centre = s.pose.position;
      f.normal = s.pose.rotation * Vec3(0, 1, 0);
      f.axisU = s.pose.rotation * Vec3(1, 0, 0);
      f.axisV = glm::cross(f.axisU, f.normal);
      f.half = Vec2(s.size.x, s.size.z) * 0.5f;
      f.twoSided = true;
      all.push_back(f);
    } else if (s.type == ShapeType::Mesh) {
      for (const PlaneCandidate& f : FindMeshPlanes(int(i), s)) all.push_back(f);
    }
  }
  for (const PlaneCandidate& c : all)
    if (Qualifies(c)) out.push_back(c);
  return out;
}

PlaneDetector::PlaneDetector(const World& world, const SessionTracking* session)
    : _session(session), _candidates(FindPlaneCandidates(world)) {
  _facesOfSurface.resize(world.surfaces.size());
  for (std::size_t i = 0; i < _candidates.size(); ++i) {
    _facesOfSurface[std::size_t(_candidates[i].surface)].push_back(int(i));
    AddFace(_candidates[i]);
  }
}

// Rounding up lets the last cell overhang the face: a side of 1 m takes 13 cells of 0.08 m. Must
// run once per candidate, in the same order, or face indices stop matching candidate indices.
void PlaneDetector::AddFace(const PlaneCandidate& c) {
  Face face;
  face.width = std::max(1, int(std::ceil(2.0f * c.half.x / kCellSize)));
  face.height = std::max(1, int(std::ceil(2.0f * c.half.y / kCellSize)));
  face.owner.assign(std::size_t(face.width * face.height), kUnseen);
  _faces.push_back(std::move(face));
}

void PlaneDetector::Retire() {
  for (VimbraPlane& plane : _planes) plane.stopped = true;
}

// The id follows the world's surfaces and earlier additions, replacing whatever `surface` the
// caller set. The face is taken as given, without the Qualifies test.
int PlaneDetector::AddCandidate(PlaneCandidate candidate) {
  candidate.surface = int(_facesOfSurface.size());
  _facesOfSurface.push_back({int(_candidates.size())});
  _candidates.push_back(candidate);
  AddFace(candidate);
  return candidate.surface;
}

void PlaneDetector::Observe(const DepthScan& scan, const DepthImage16& raw, const Pose& sensorPose,
                            std::uint64_t frameIndex) {
  std::vector<int> touched;
  for (std::size_t i = 0; i < scan.depth.size() && i < raw.millimetres.size(); ++i) {
    if (raw.millimetres[i] == 0 || scan.surface[i] < 0) continue;
    const Vec3 p = scan.point[i];
    for (int faceIndex : _facesOfSurface[std::size_t(scan.surface[i])]) {
      PlaneCandidate& c = _candidates[std::size_t(faceIndex)];
      Face& face = _faces[std::size_t(faceIndex)];
      const Vec3 offset = p - c.centre;
      if (std::abs(glm::dot(offset, c.normal)) > c.tolerance) continue;
      const bool facesSensor = glm::dot(c.normal, sensorPose.position - p) > 0.0f;
      // Flipping axisV with the normal keeps axisU x normal = axisV. This happens only before
      // `oriented` is set, thus before a cell is marked, so stored cells keep their meaning.
      if (!facesSensor && c.twoSided && !face.oriented) {
        c.normal = -c.normal;  // a two-sided face takes the side it is first seen from
        c.axisV = -c.axisV;
      } else if (!facesSensor) {
        continue;
      }
      face.oriented = true;
      const Vec2 uv(glm::dot(offset, c.axisU), glm::dot(offset, c.axisV));
      if (std::abs(uv.x) > c.half.x + c.tolerance || std::abs(uv.y) > c.half.y + c.tolerance)
        continue;
      // Shifts centred coordinates to a grid that starts at 0: with half.x 0.5, uv.x 0.13 gives
      // 0.63 / 0.08, cell 7. The clamp moves points slightly outside the face into its border
      // cells.
      const Vec2i cell(std::clamp(int((uv.x + c.half.x) / kCellSize), 0, face.width - 1),
                       std::clamp(int((uv.y + c.half.y) / kCellSize), 0, face.height - 1));
      Mark(faceIndex, cell, touched);
      // The first face that accepts a pixel takes it, so a point on a box edge is not counted for
      // two faces.
      break;
    }
  }

  std::vector<int> created;
  for (std::size_t f = 0; f < _faces.size(); ++f) {
    Face& face = _faces[f];
    if (face.pending < kCellsToDetect) continue;
    const int slot = int(_planes.size());
    _planes.emplace_back(_session, slot);
    _planes.back().createdInFrame = frameIndex;
    // Bounds start inverted, low at the grid size and high at -1, so that the first Adopt sets
    // both to its cell.
    _cells.push_back({int(f), Vec2i(face.width, face.height), Vec2i(-1), {}});
    face.planes.push_back(slot);
    for (int y = 0; y < face.height; ++y)
      for (int x = 0; x < face.width; ++x)
        if (face.owner[std::size_t(x + y * face.width)] == kPending) Adopt(slot, int(f), {x, y});
    face.pending = 0;
    touched.push_back(slot);
  }
  // Rebuilding waits until merging has settled who owns which cells; `touched` can name a slot
  // many times, and dropping duplicates rebuilds it once.
  for (std::size_t f = 0; f < _faces.size(); ++f) MergeTouching(int(f), touched);
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (int slot : touched) Rebuild(slot, frameIndex);
}

// A cell already seen returns early, so looking at one spot again does not raise the pending
// count. Nearness is measured to a plane's bounding box: with columns 0 to 4 covered, column 10 of
// a covered row joins and column 11 stays pending. The oldest plane in reach wins.
void PlaneDetector::Mark(int faceIndex, Vec2i cell, std::vector<int>& touched) {
  Face& face = _faces[std::size_t(faceIndex)];
  int& owner = face.owner[std::size_t(cell.x + cell.y * face.width)];
  if (owner != kUnseen) return;
  for (int slot : face.planes) {
    const PlaneCells& pc = _cells[std::size_t(slot)];
    if (cell.x >= pc.lo.x - kJoinCells && cell.x <= pc.hi.x + kJoinCells &&
        cell.y >= pc.lo.y - kJoinCells && cell.y <= pc.hi.y + kJoinCells) {
      Adopt(slot, faceIndex, cell);
      touched.push_back(slot);
      return;
    }
  }
  owner = kPending;
  ++face.pending;
}

// Also serves to move a cell between planes by overwriting its owner. The pending count and the
// former owner's cell list are left alone; callers reset those.
void PlaneDetector::Adopt(int slot, int faceIndex, Vec2i cell) {
  Face& face = _faces[std::size_t(faceIndex)];
  face.owner[std::size_t(cell.x + cell.y * face.width)] = slot;
  PlaneCells& pc = _cells[std::size_t(slot)];
  pc.cells.push_back(cell);
  pc.lo = glm::min(pc.lo, cell);
  pc.hi = glm::max(pc.hi, cell);
}

void PlaneDetector::MergeTouching(int faceIndex, std::vector<int>& touched) {
  Face& face = _faces[std::size_t(faceIndex)];
  // Starts over after a merge, because the widened bounds may now reach a plane that was passed
  // over. Each merge removes an entry from `planes`, so the loop ends.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t a = 0; a < face.planes.size() && !merged; ++a) {
      for (std::size_t b = a + 1; b < face.planes.size() && !merged; ++b) {
        const PlaneCells& older = _cells[std::size_t(face.planes[a])];
        const PlaneCells& younger = _cells[std::size_t(face.planes[b])];
        const bool apart = younger.lo.x > older.hi.x + 1 || younger.hi.x < older.lo.x - 1 ||
                           younger.lo.y > older.hi.y + 1 || younger.hi.y < older.lo.y - 1;
        if (apart) continue;
        const int keep = face.planes[a], gone = face.planes[b];
        for (Vec2i cell : std::vector<Vec2i>(_cells[std::size_t(gone)].cells))
          Adopt(keep, faceIndex, cell);
        _cells[std::size_t(gone)].cells.clear();
        _planes[std::size_t(gone)].SetSubsumedBy(&_planes[std::size_t(keep)]);
        face.planes.erase(face.planes.begin() + std::ptrdiff_t(b));
        touched.push_back(keep);
        touched.push_back(gone);
        merged = true;
      }
    }
  }
}

void PlaneDetector::Rebuild(int slot, std::uint64_t frameIndex) {
  VimbraPlane& plane = _planes[std::size_t(slot)];
  plane.updatedInFrame = frameIndex;
  const PlaneCells& pc = _cells[std::size_t(slot)];
  if (pc.cells.empty()) return;  // subsumed: keeps its last shape
  const PlaneCandidate& c = _candidates[std::size_t(pc.face)];
  std::vector<Vec2> corners;
  for (Vec2i cell : pc.cells)
    for (int k = 0; k < 4; ++k) {
      // k runs through the cell's four corners, bit 0 for x and bit 1 for y. With half.x 0.5,
      // column 12 spans 0.46 to 0.54 and is clamped to 0.5, which keeps the overhang out of the
      // boundary.
      const Vec2 corner = (Vec2(cell) + Vec2(float(k & 1), float(k >> 1))) * kCellSize - c.half;
      corners.push_back(glm::clamp(corner, -c.half, c.half));
    }
  const std::vector<Vec2> hull = ConvexHull(std::move(corners));
  const Vec2 centre = Centroid(hull);
  Vec2 lo(1e30f), hi(-1e30f);
  plane.boundary.clear();
  for (const Vec2& p : hull) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    plane.boundary.push_back(c.centre + c.axisU * p.x + c.axisV * p.y);
  }
  plane.extent = hi - lo;
  // +X along axisU, +Y the normal, +Z along axisV: a proper frame, since axisU x normal = axisV.
  plane.centerPose.position = c.centre + c.axisU * centre.x + c.axisV * centre.y;
  plane.centerPose.rotation =
      math::Normalize(glm::quat_cast(glm::mat3(c.axisU, c.normal, c.axisV)));
  // Whatever is not within 10 degrees of straight up or down counts as vertical. A two-sided face
  // is judged by its normal after the turn to the first view.
  plane.type = c.normal.y >= kFlatCos    ? DetectedPlaneType::HorizontalUpwardFacing
               : c.normal.y <= -kFlatCos ? DetectedPlaneType::HorizontalDownwardFacing
                                         : DetectedPlaneType::Vertical;
}

// Absorbed and stopped planes are returned as well. A plane is also rebuilt in the frame that
// creates it, so it matches both New and Updated then.
void PlaneDetector::GetPlanes(std::vector<const IArDetectedPlane*>& planes,
                              TrackableQueryFilter filter, std::uint64_t currentFrame) const {
  planes.clear();
  for (const VimbraPlane& p : _planes) {
    const bool wanted =
        filter == TrackableQueryFilter::All ||
        (filter == TrackableQueryFilter::New && p.createdInFrame == currentFrame) ||
        (filter == TrackableQueryFilter::Updated && p.updatedInFrame == currentFrame);
    if (wanted) planes.push_back(&p);
  }
}

VimbraPlane* PlaneDetector::Find(const IArTrackable* trackable) {
  for (VimbraPlane& p : _planes)
    if (&p == trackable) return &p;
  return nullptr;
}

// The nearest accepted plane wins whatever its kind of match: an infinity hit close by beats a
// polygon hit farther on. `hit` is written only when something is found.
bool PlaneDetector::Raycast(const Vec3& origin, const Vec3& direction, TrackableHitFlags flags,
                            ArHit& hit) const {
  bool found = false;
  for (const VimbraPlane& plane : _planes) {
    if (plane.GetTrackingState() != TrackingState::Tracking) continue;
    const Pose pose = plane.CenterPose();
    const Vec3 normal = pose.Up();
    const float denom = glm::dot(direction, normal);
    if (std::abs(denom) < 1e-6f) continue;
    // From height 1.5 with direction (0, -0.6, 0.8) onto a floor at 0, -1.5 / -0.6 gives 2.5 m.
    // Planes are hit from either side.
    const float t = glm::dot(pose.position - origin, normal) / denom;
    if (t <= 0.0f || (found && t >= hit.distance)) continue;
    const Vec3 point = origin + direction * t;
    const Vec3 local = pose.InverseTransformPoint(point);
    const Vec2 p(local.x, local.z);
    TrackableHitFlags matched = TrackableHitFlags::None;
    if (Any(flags & TrackableHitFlags::PlaneWithinPolygon)) {
      std::vector<Vec2> polygon;
      for (const Vec3& b : plane.boundary) {
        // The pose's x and z run along axisU and axisV, so this restores the hull's
        // counter-clockwise order, which InsideConvex needs.
        const Vec3 l = pose.InverseTransformPoint(b);
        polygon.push_back({l.x, l.z});
      }
      if (InsideConvex(polygon, p)) matched = TrackableHitFlags::PlaneWithinPolygon;
    }
    if (!Any(matched) && Any(flags & TrackableHitFlags::PlaneWithinBounds) &&
        std::abs(p.x) <= plane.ExtentX() * 0.5f && std::abs(p.y) <= plane.ExtentZ() * 0.5f)
      matched = TrackableHitFlags::PlaneWithinBounds;
    if (!Any(matched) && Any(flags & TrackableHitFlags::PlaneWithinInfinity))
      matched = TrackableHitFlags::PlaneWithinInfinity;
    if (!Any(matched)) continue;
    hit.pose = {point, pose.rotation};
    hit.distance = t;
    hit.trackable = &plane;
    hit.flags = matched;
    found = true;
  }
  return found;
}

}  // namespace kelvaron::vimbra
