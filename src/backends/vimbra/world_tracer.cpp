/*
 * Finds the first surface a ray meets in a world and describes the hit: distance, normal, surface
 * coordinates and, for meshes with vertex colours, a blended colour. The constructor turns
 * surfaces into primitives with world-space bounds, or passes large meshes, and on request the
 * other shapes too, to an Embree scene. Primitives not passed on go into a bounding-volume tree.
 * Cast searches that tree first, then asks Embree for something nearer, and only the winning hit
 * has its details worked out. Tree leaves and the Embree callback address _primitives by index, so
 * the list must keep its order once construction is done.
 */
#include "backends/vimbra/world_tracer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

// Hits at or below this distance are dropped, so that a ray starting on a surface does not at once
// hit that surface again.
constexpr float kMinDistance = 1e-4f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kLeafSize = 2;
// Above this many primitives a node is split by binned SAH; below, by a full sweep, which finds
// the best split of hand-made worlds (tens of primitives).
constexpr int kSweepLimit = 1024;

// Entry and exit of a ray through an axis-aligned box, with precomputed 1 / direction. Called for
// every node a ray visits, so it is kept inline.
[[gnu::always_inline]] inline bool SlabTest(const Vec3& lo, const Vec3& hi, const Vec3& origin,
                                            const Vec3& invDir, float maxT, float& tEnter) {
  // Starting at kMinDistance rejects boxes wholly behind the origin, since their exit is negative,
  // and gives a ray that starts inside a box an entry of kMinDistance.
  float t0 = kMinDistance, t1 = maxT;
  for (int a = 0; a < 3; ++a) {
    float tn = (lo[a] - origin[a]) * invDir[a];
    float tf = (hi[a] - origin[a]) * invDir[a];
    if (tn > tf) std::swap(tn, tf);
    // NaN (a zero direction exactly on a slab plane) compares false and keeps the interval.
    t0 = tn > t0 ? tn : t0;
    t1 = tf < t1 ? tf : t1;
    if (t0 > t1) return false;
  }
  tEnter = t0;
  return true;
}

// The clamp matters for an empty box (lo = +inf, hi = -inf): its area comes out as 0, where
// multiplying two negative infinities would give +inf.
float SurfaceArea(const Vec3& lo, const Vec3& hi) {
  const Vec3 d = glm::max(hi - lo, Vec3(0.0f));
  return 2.0f * (d.x * d.y + d.y * d.z + d.z * d.x);
}

// Nearest t > kMinDistance of a unit-speed ray through an origin-centred box, or kInf.
float BoxT(const Vec3& half, const Vec3& o, const Vec3& d) {
  // The interval starts unbounded on both sides, so an origin inside the box leaves t0 negative
  // and the exit is returned. With half = 1 and a ray from the centre along x, t0 = -1 and t1 = 1,
  // so the result is 1.
  float t0 = -kInf, t1 = kInf;
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of faces either lies outside them and misses, or is not limited
    // by them at all; skipping the division keeps infinities and NaN out of the interval.
    if (std::abs(d[a]) < 1e-12f) {
      if (std::abs(o[a]) > half[a]) return kInf;
      continue;
    }
    float tn = (-half[a] - o[a]) / d[a];
    float tf = (half[a] - o[a]) / d[a];
    if (tn > tf) std::swap(tn, tf);
    t0 = std::max(t0, tn);
    t1 = std::min(t1, tf);
  }
  if (t0 > t1) return kInf;
  if (t0 > kMinDistance) return t0;
  return t1 > kMinDistance ? t1 : kInf;
}

// The plane is the rectangle y = 0 in its own space, hit from either side, with its edges
// included. A ray running along it counts as a miss.
float PlaneT(const Vec3& half, const Vec3& o, const Vec3& d) {
  if (std::abs(d.y) < 1e-12f) return kInf;
  const float t = -o.y / d.y;
  if (t <= kMinDistance) return kInf;
  const Vec3 p = o + d * t;
  return std::abs(p.x) <= half.x && std::abs(p.z) <= half.z ? t : kInf;
}

// Solves t² + 2bt + c = 0, which holds only for a unit-length d. With r = 1, o = (0, 0, -3) and d
// = (0, 0, 1): b = -3, c = 8, disc = 1, so the roots are 2 and 4 and 2 is returned. From inside
// the sphere the first root is negative and the second is taken.
float SphereT(float r, const Vec3& o, const Vec3& d) {
  const float b = glm::dot(o, d);
  const float c = glm::dot(o, o) - r * r;
  const float disc = b * b - c;
  if (disc < 0) return kInf;
  const float s = std::sqrt(disc);
  if (-b - s > kMinDistance) return -b - s;
  if (-b + s > kMinDistance) return -b + s;
  return kInf;
}

float CylinderT(float r, float hh, const Vec3& o, const Vec3& d) {
  float best = kInf;
  const float a = d.x * d.x + d.z * d.z;
  // When the ray runs along the y axis the side equation has no usable quadratic term, and only
  // the caps below can be hit.
  if (a > 1e-12f) {
    const float b = o.x * d.x + o.z * d.z;
    const float c = o.x * o.x + o.z * o.z - r * r;
    const float disc = b * b - a * c;
    if (disc >= 0) {
      const float s = std::sqrt(disc);
      // Both roots are tried because the nearer one may lie behind the origin or beyond the height
      // while the farther one still counts. A cap hit found below replaces it if it is nearer.
      for (float t : {(-b - s) / a, (-b + s) / a}) {
        if (t > kMinDistance && t < best && std::abs(o.y + d.y * t) <= hh) best = t;
      }
    }
  }
  if (std::abs(d.y) > 1e-12f) {
    for (float capY : {-hh, hh}) {
      const float t = (capY - o.y) / d.y;
      if (t > kMinDistance && t < best) {
        const float x = o.x + d.x * t, z = o.z + d.z * t;
        if (x * x + z * z <= r * r) best = t;
      }
    }
  }
  return best;
}

// Möller–Trumbore test: u and v are the weights of the second and third corners, and the point is
// inside when both are non-negative and their sum is at most 1. The sign of det is ignored, so
// both sides of the triangle can be hit; a det near zero means a parallel ray or a triangle
// without area.
float TriangleT(const Vec3& v0, const Vec3& e1, const Vec3& e2, const Vec3& o, const Vec3& d) {
  const Vec3 p = glm::cross(d, e2);
  const float det = glm::dot(e1, p);
  if (std::abs(det) < 1e-14f) return kInf;
  const float inv = 1.0f / det;
  const Vec3 s = o - v0;
  const float u = glm::dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return kInf;
  const Vec3 q = glm::cross(s, e1);
  const float v = glm::dot(d, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return kInf;
  const float t = glm::dot(e2, q) * inv;
  return t > kMinDistance ? t : kInf;
}

// Normal and surface coordinates of a hit on a box face, in box space.
void BoxDetail(const Vec3& half, const Vec3& p, Vec3& n, Vec2& uv) {
  int axis = 0;
  float best = -kInf;
  for (int a = 0; a < 3; ++a) {
    // Closeness is relative to the half size, since raw coordinates would mislead on uneven boxes.
    // With half = (2, 0.1, 1) and p = (1.5, 0.1, 0.2) the ratios are 0.75, 1 and 0.2, so the y
    // face is chosen although x is the largest coordinate.
    const float closeness = std::abs(p[a]) / half[a];
    if (closeness > best) best = closeness, axis = a;
  }
  n = Vec3(0.0f);
  n[axis] = p[axis] > 0 ? 1.0f : -1.0f;
  // Faces across x use (z, y), across y (x, z) and across z (x, y). Adding the half size makes the
  // coordinates run from 0 at one edge to the full size at the other.
  const int u = axis == 0 ? 2 : 0;
  const int v = axis == 1 ? 2 : 1;
  uv = Vec2(p[u] + half[u], p[v] + half[v]);
}

// Barycentric coordinates (u, v) of a point on a triangle: point = v0 + u * e1 + v * e2.
Vec2 Barycentric(const Vec3& e1, const Vec3& e2, const Vec3& fromV0) {
  // Solves the two equations got by projecting fromV0 onto each edge, so a point slightly off the
  // triangle's plane is treated as its projection.
  const float d11 = glm::dot(e1, e1), d12 = glm::dot(e1, e2), d22 = glm::dot(e2, e2);
  const float p1 = glm::dot(fromV0, e1), p2 = glm::dot(fromV0, e2);
  const float det = d11 * d22 - d12 * d12;
  // Written as a negated comparison so that NaN is caught as well as zero. A triangle without area
  // then yields (0, 0), which puts the whole weight on v0.
  if (!(std::abs(det) > 0.0f)) return Vec2(0.0f);
  return Vec2((d22 * p1 - d12 * p2) / det, (d11 * p2 - d12 * p1) / det);
}

}  // namespace

WorldTracer::WorldTracer(std::shared_ptr<const World> world, const TracerOptions& options)
    : _world(std::move(world)) {
  for (std::size_t i = 0; i < _world->surfaces.size(); ++i) {
    const Surface& s = _world->surfaces[i];
    // A threshold of 0 keeps meshes out of this path; otherwise the limit is inclusive, so with
    // 1000 a mesh of 1000 triangles goes to Embree and one of 999 is split into primitives.
    const bool large = options.embreeMinTriangles > 0 &&
                       s.triangles.size() >= options.embreeMinTriangles;
    if (s.type == ShapeType::Mesh && large)
      AddEmbreeMesh(int(i), s);
    else
      AddSurface(int(i), s);
  }
  if (options.embreeShapes && !_primitives.empty()) {
    if (!_embree) _embree = std::make_unique<EmbreeMeshScene>();
    std::vector<Vec3> lo, hi;
    // The boxes are listed in _primitives order, because the index that IntersectPrimitive
    // receives is used directly on that list. Build, which reorders it, is not run on this path.
    for (const Primitive& p : _primitives) lo.push_back(p.lo), hi.push_back(p.hi);
    _shapeGeometry = _embree->AddPrimitives(lo, hi, this, &WorldTracer::IntersectPrimitive);
  } else {
    // A binary tree whose leaves each hold at least one primitive has at most 2n - 1 nodes, so
    // this reservation covers the whole build.
    _nodes.reserve(_primitives.size() * 2 + 1);
    if (!_primitives.empty()) Build(0, int(_primitives.size()), 0);
  }
  // Embree needs its scene committed after the last geometry is added and before the first ray is
  // cast.
  if (_embree) _embree->Commit();
}

// Static bridge for the Embree callback: `tracer` is the `this` pointer given to AddPrimitives. A
// miss is reported as infinity, as in the tree traversal.
float WorldTracer::IntersectPrimitive(const void* tracer, int index, const Vec3& origin,
                                      const Vec3& dir) {
  const auto& self = *static_cast<const WorldTracer*>(tracer);
  return self.Intersect(self._primitives[std::size_t(index)], origin, dir);
}

WorldTracer::~WorldTracer() = default;

void WorldTracer::AddEmbreeMesh(int index, const Surface& s) {
  if (!_embree) _embree = std::make_unique<EmbreeMeshScene>();
  std::vector<Vec3> world;
  world.reserve(s.vertices.size());
  for (const Vec3& v : s.vertices) world.push_back(s.pose.TransformPoint(v));
  _embree->AddMesh(world, s.triangles);
  // EmbreeDetail looks up both this list and _embreeVertices by Embree's mesh number, so each mesh
  // must add one entry to both. The constructor adds the shape geometry after the meshes, which
  // keeps it from shifting their numbers.
  _embreeSurface.push_back(index);
  _embreeVertices.push_back(std::move(world));
  _embreeTriangles += s.triangles.size();
}

// Completes a mesh hit for both the Embree and the tree path. hit.point must already be set, and
// v0, e1 and e2 are in world space; the normal is left as the winding gives it, for the caller to
// turn towards the ray.
void WorldTracer::MeshDetail(int surface, int triangle, const Vec3& v0, const Vec3& e1,
                             const Vec3& e2, RayHit& hit) const {
  const Surface& s = _world->surfaces[std::size_t(surface)];
  const glm::mat3 toLocal = glm::mat3_cast(math::Inverse(s.pose.rotation));
  const Vec3 local = toLocal * (hit.point - s.pose.position);
  hit.localPoint = local;
  hit.triangle = triangle;
  const Vec3 n = toLocal * math::Normalized(glm::cross(e1, e2));
  // Planar mapping along the face's dominant axis.
  const Vec3 an = glm::abs(n);
  // The coordinate along the largest normal component is dropped, which stretches the mapping
  // least. A local normal of about (0.1, 0.97, 0.2) therefore maps by x and z.
  hit.surfaceUv = an.x > an.y && an.x > an.z ? Vec2(local.z, local.y)
                  : an.y > an.z              ? Vec2(local.x, local.z)
                                             : Vec2(local.x, local.y);
  hit.normal = glm::normalize(s.pose.rotation * n);
  if (!s.colors.empty()) {
    const auto& tri = s.triangles[std::size_t(triangle)];
    // Rounding can put the hit point just outside the triangle; the clamps here and on the first
    // corner's weight keep the colour weights from going negative.
    const Vec2 b = glm::clamp(Barycentric(e1, e2, hit.point - v0), Vec2(0.0f), Vec2(1.0f));
    hit.color = s.colors[std::size_t(tri[0])] * std::max(0.0f, 1.0f - b.x - b.y) +
                s.colors[std::size_t(tri[1])] * b.x + s.colors[std::size_t(tri[2])] * b.y;
    hit.hasColor = true;
  }
}

void WorldTracer::AddSurface(int index, const Surface& s) {
  Primitive p;
  p.type = s.type;
  p.surface = index;
  p.center = s.pose.position;
  p.rotation = s.pose.rotation;
  p.toLocal = glm::mat3_cast(math::Inverse(s.pose.rotation));
  // Bounds the eight rotated corners, so the world box encloses the shape at any rotation. A box
  // with half = (1, 1, 1) turned 45 degrees about y reaches about 1.414 in x and z. For a cylinder
  // this is the box around it, which may be larger than needed but does not cut it off.
  auto boundCorners = [&p](const Vec3& half) {
    p.lo = Vec3(kInf);
    p.hi = Vec3(-kInf);
    for (int c = 0; c < 8; ++c) {
      const Vec3 corner((c & 1) ? half.x : -half.x, (c & 2) ? half.y : -half.y,
                        (c & 4) ? half.z : -half.z);
      const Vec3 w = p.center + p.rotation * corner;
      p.lo = glm::min(p.lo, w);
      p.hi = glm::max(p.hi, w);
    }
    // Flat shapes get a sliver of thickness so that their box is never empty.
    p.lo -= Vec3(1e-4f);
    p.hi += Vec3(1e-4f);
  };
  switch (s.type) {
    case ShapeType::Box:
      p.half = s.size * 0.5f;
      boundCorners(p.half);
      break;
    case ShapeType::Plane:
      p.half = Vec3(s.size.x * 0.5f, 0.0f, s.size.z * 0.5f);
      boundCorners(p.half);
      break;
    case ShapeType::Sphere:
      // Rotation does not change a sphere's extent, so its bounds come straight from the radius.
      // Intersect and Detail read the radius back from half.x.
      p.half = Vec3(s.radius);
      p.lo = p.center - p.half;
      p.hi = p.center + p.half;
      break;
    case ShapeType::Cylinder:
      p.half = Vec3(s.radius, s.height * 0.5f, s.radius);
      boundCorners(p.half);
      break;
    case ShapeType::Mesh:
      for (const auto& tri : s.triangles) {
        Primitive t = p;
        // The index comes from the element's address within the list, so `tri` must stay a
        // reference; a copy would give a meaningless difference.
        t.triangle = int(&tri - s.triangles.data());
        const Vec3 a = s.pose.TransformPoint(s.vertices[std::size_t(tri[0])]);
        const Vec3 b = s.pose.TransformPoint(s.vertices[std::size_t(tri[1])]);
        const Vec3 c = s.pose.TransformPoint(s.vertices[std::size_t(tri[2])]);
        // Corners are stored in world space, which lets Intersect test triangles without
        // transforming the ray.
        t.v0 = a;
        t.e1 = b - a;
        t.e2 = c - a;
        t.lo = glm::min(a, glm::min(b, c)) - Vec3(1e-4f);
        t.hi = glm::max(a, glm::max(b, c)) + Vec3(1e-4f);
        _primitives.push_back(t);
      }
      // Leaves before the final push_back, as `p` only served as a template for the triangles
      // here.
      return;
  }
  _primitives.push_back(p);
}

// Puts the half with the smaller x centres first, in linear time and without fully sorting. For
// two or more primitives neither side is empty, even if the centres coincide: 5 are split into 2
// and 3.
int WorldTracer::HalveSplit(int first, int count) {
  const auto begin = _primitives.begin() + first;
  std::nth_element(begin, begin + count / 2, begin + count,
                   [](const Primitive& a, const Primitive& b) {
                     return a.lo.x + a.hi.x < b.lo.x + b.hi.x;
                   });
  return count / 2;
}

int WorldTracer::BinnedSplit(int first, int count) {
  // Surface-area heuristic over kBins centroid bins per axis: linear in the primitives, for the
  // upper levels of meshes with many triangles.
  constexpr int kBins = 16;
  const auto begin = _primitives.begin() + first;
  const auto end = begin + count;
  Vec3 clo(kInf), chi(-kInf);
  for (auto it = begin; it != end; ++it) {
    // lo + hi is twice the centre; the factor cancels out in the bin formula, so it is not divided
    // away.
    clo = glm::min(clo, it->lo + it->hi);
    chi = glm::max(chi, it->lo + it->hi);
  }
  float bestCost = kInf;
  int bestAxis = -1, bestBin = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const float extent = chi[axis] - clo[axis];
    // With no spread along this axis the bin formula would divide by zero, and no split could
    // separate the centres.
    if (!(extent > 0.0f)) continue;
    int counts[kBins] = {};
    Vec3 blo[kBins], bhi[kBins];
    for (int b = 0; b < kBins; ++b) blo[b] = Vec3(kInf), bhi[b] = Vec3(-kInf);
    for (auto it = begin; it != end; ++it) {
      // With clo = 0 and extent = 8, a value of 3 falls in bin int(16 * 3 / 8) = 6. The largest
      // value gives 16, which the min brings back to the last bin, 15.
      const int b = std::min(kBins - 1, int(kBins * ((it->lo + it->hi)[axis] - clo[axis]) / extent));
      ++counts[b];
      blo[b] = glm::min(blo[b], it->lo);
      bhi[b] = glm::max(bhi[b], it->hi);
    }
    float rightArea[kBins] = {};
    int rightCount[kBins] = {};
    Vec3 rlo(kInf), rhi(-kInf);
    int rc = 0;
    // Sweeps from the right so that rightArea[b] and rightCount[b] cover bins b to 15; the second
    // sweep then prices each boundary without going over the primitives again.
    for (int b = kBins - 1; b > 0; --b) {
      rlo = glm::min(rlo, blo[b]);
      rhi = glm::max(rhi, bhi[b]);
      rc += counts[b];
      rightArea[b] = SurfaceArea(rlo, rhi);
      rightCount[b] = rc;
    }
    Vec3 llo(kInf), lhi(-kInf);
    int lc = 0;
    for (int b = 1; b < kBins; ++b) {
      llo = glm::min(llo, blo[b - 1]);
      lhi = glm::max(lhi, bhi[b - 1]);
      lc += counts[b - 1];
      // A split with an empty side is not considered, as the other child would hold the same
      // primitives again and the recursion would make no progress.
      if (lc == 0 || rightCount[b] == 0) continue;
      const float cost = SurfaceArea(llo, lhi) * float(lc) + rightArea[b] * float(rightCount[b]);
      if (cost < bestCost) bestCost = cost, bestAxis = axis, bestBin = b;
    }
  }
  if (bestAxis < 0) return HalveSplit(first, count);  // every centroid in one place
  const float extent = chi[bestAxis] - clo[bestAxis];
  // The bin formula must match the one used for counting, or the two sides would differ from those
  // that were priced and one could end up empty.
  const auto middle = std::partition(begin, end, [&](const Primitive& p) {
    return std::min(kBins - 1, int(kBins * ((p.lo + p.hi)[bestAxis] - clo[bestAxis]) / extent)) <
           bestBin;
  });
  return int(middle - begin);
}

int WorldTracer::Build(int first, int count, int depth) {
  _depth = std::max(_depth, depth);
  // The node takes its place before its children, so the root is node 0. It is addressed by index
  // throughout, because the recursive calls append to _nodes and a reference could dangle if the
  // vector grew.
  const int index = int(_nodes.size());
  _nodes.push_back({});
  Vec3 lo(kInf), hi(-kInf);
  for (int i = first; i < first + count; ++i) {
    lo = glm::min(lo, _primitives[std::size_t(i)].lo);
    hi = glm::max(hi, _primitives[std::size_t(i)].hi);
  }
  _nodes[std::size_t(index)].lo = lo;
  _nodes[std::size_t(index)].hi = hi;
  const auto makeLeaf = [&] {
    // In a leaf `first` is an index into _primitives. Later splits only reorder their own ranges,
    // so a finished leaf keeps its primitives.
    _nodes[std::size_t(index)].first = first;
    _nodes[std::size_t(index)].count = count;
    return index;
  };
  if (count <= kLeafSize) return makeLeaf();
  const auto split = [&](int leftCount) {
    const int left = Build(first, leftCount, depth + 1);
    const int right = Build(first + leftCount, count - leftCount, depth + 1);
    // In an inner node `first` is the left child's node index, and a count of 0 is what tells the
    // traversal so.
    _nodes[std::size_t(index)].first = left;
    _nodes[std::size_t(index)].right = right;
    _nodes[std::size_t(index)].count = 0;
    return index;
  };
  // Past kSahDepth levels (lopsided splits of nested or stacked primitives), halving the list
  // bounds the rest of the tree to log2(count) levels, which the traversal stack holds.
  if (depth >= kSahDepth) return split(HalveSplit(first, count));
  if (count > kSweepLimit) return split(BinnedSplit(first, count));

  // Surface-area heuristic over every split of the primitives sorted along each axis: rooms mix
  // wall-sized planes with small objects, which a median split would lump together.
  const auto begin = _primitives.begin() + first;
  const auto end = begin + count;
  float bestCost = kInf;
  int bestAxis = -1, bestSplit = 0;
  std::vector<float> rightArea(std::size_t(count) + 1);
  for (int axis = 0; axis < 3; ++axis) {
    std::sort(begin, end, [axis](const Primitive& a, const Primitive& b) {
      return a.lo[axis] + a.hi[axis] < b.lo[axis] + b.hi[axis];
    });
    Vec3 rlo(kInf), rhi(-kInf);
    for (int i = count - 1; i > 0; --i) {
      rlo = glm::min(rlo, _primitives[std::size_t(first + i)].lo);
      rhi = glm::max(rhi, _primitives[std::size_t(first + i)].hi);
      // Area of the box around primitives i to count - 1 in the current order, used below as the
      // right side of a split after i primitives.
      rightArea[std::size_t(i)] = SurfaceArea(rlo, rhi);
    }
    Vec3 llo(kInf), lhi(-kInf);
    for (int i = 1; i < count; ++i) {
      llo = glm::min(llo, _primitives[std::size_t(first + i - 1)].lo);
      lhi = glm::max(lhi, _primitives[std::size_t(first + i - 1)].hi);
      // Area stands for the chance that a ray enters a side, and the count for the work done
      // there. A left side of area 2 with 1 primitive and a right side of area 6 with 2 cost 2 * 1
      // + 6 * 2 = 14.
      const float cost =
          SurfaceArea(llo, lhi) * float(i) + rightArea[std::size_t(i)] * float(count - i);
      if (cost < bestCost) bestCost = cost, bestAxis = axis, bestSplit = i;
    }
  }
  // Reached when no split has a finite cost, for instance with infinite bounds; the leaf may then
  // hold more than kLeafSize primitives.
  if (bestAxis < 0) return makeLeaf();
  // The loop leaves the list sorted along z, while bestSplit counts positions in the order along
  // bestAxis, so that order has to be restored first.
  std::sort(begin, end, [bestAxis](const Primitive& a, const Primitive& b) {
    return a.lo[bestAxis] + a.hi[bestAxis] < b.lo[bestAxis] + b.hi[bestAxis];
  });
  return split(bestSplit);
}

float WorldTracer::Intersect(const Primitive& p, const Vec3& origin, const Vec3& dir) const {
  float t = kInf;
  if (p.type == ShapeType::Mesh) {
    t = TriangleT(p.v0, p.e1, p.e2, origin, dir);
  } else {
    // Moves the ray into the shape's own space. A rotation keeps the direction's length, so t is
    // the same distance in both spaces and can be compared between shapes.
    const Vec3 o = p.toLocal * (origin - p.center);
    const Vec3 d = p.toLocal * dir;
    switch (p.type) {
      case ShapeType::Box:
        t = BoxT(p.half, o, d);
        break;
      case ShapeType::Plane:
        t = PlaneT(p.half, o, d);
        break;
      case ShapeType::Sphere:
        t = SphereT(p.half.x, o, d);
        break;
      case ShapeType::Cylinder:
        t = CylinderT(p.half.x, p.half.y, o, d);
        break;
      case ShapeType::Mesh:
        break;
    }
  }
  return t;
}

RayHit WorldTracer::Cast(const Vec3& origin, const Vec3& direction, float maxDistance) const {
  RayHit hit;
  const float len = glm::length(direction);
  // The negated comparison also rejects a NaN length; such rays, and those cast into an empty
  // world, return the default hit.
  if ((_nodes.empty() && !_embree) || !(len > 0.0f)) return hit;
  const Vec3 dir = direction / len;
  float maxT = maxDistance;
  // Shortens maxT to the hit it finds, so the Embree query below only reports something nearer.
  // With a shape at 3 m, a mesh at 2 m wins and one at 5 m is not found.
  const int nearest = NearestPrimitive(origin, dir, maxT);
  EmbreeMeshScene::Hit mesh;
  if (_embree && _embree->Intersect(origin, dir, kMinDistance, maxT, mesh)) {
    EmbreeDetail(mesh, origin, dir, hit);
    return hit;
  }
  if (nearest < 0) return hit;
  Detail(nearest, origin, dir, maxT, hit);
  return hit;
}

void WorldTracer::Cast(const Vec3& origin, const Vec3* directions, int count,
                       RayHit* hits) const {
  // Packets are used only when everything is in Embree; with a tree of its own the tracer has to
  // merge both results ray by ray.
  if (!_nodes.empty() || !_embree) {
    for (int i = 0; i < count; ++i) hits[i] = Cast(origin, directions[i]);
    return;
  }
  for (int first = 0; first < count; first += kPacket) {
    const int n = std::min(kPacket, count - first);
    Vec3 dirs[kPacket];
    bool usable[kPacket];
    for (int i = 0; i < n; ++i) {
      const float len = glm::length(directions[first + i]);
      usable[i] = len > 0.0f;
      dirs[i] = usable[i] ? directions[first + i] / len : Vec3(0, 0, 1);
    }
    EmbreeMeshScene::Hit found[kPacket];
    _embree->Intersect(origin, dirs, n, kMinDistance, kInf, found);
    for (int i = 0; i < n; ++i) {
      RayHit& hit = hits[first + i];
      // Clears what the caller's array held before, so that a miss does not keep an older hit.
      hit = RayHit{};
      if (usable[i] && found[i].mesh >= 0) EmbreeDetail(found[i], origin, dirs[i], hit);
    }
  }
}

void WorldTracer::EmbreeDetail(const EmbreeMeshScene::Hit& mesh, const Vec3& origin,
                               const Vec3& dir, RayHit& hit) const {
  // For the shape geometry, `triangle` is an index into _primitives, not a mesh triangle.
  if (mesh.mesh == _shapeGeometry) {
    Detail(mesh.triangle, origin, dir, mesh.t, hit);
    return;
  }
  const int surface = _embreeSurface[std::size_t(mesh.mesh)];
  const auto& tri = _world->surfaces[std::size_t(surface)].triangles[std::size_t(mesh.triangle)];
  const auto& v = _embreeVertices[std::size_t(mesh.mesh)];
  const Vec3 a = v[std::size_t(tri[0])];
  hit.hit = true;
  hit.distance = mesh.t;
  hit.surface = surface;
  hit.point = origin + dir * mesh.t;
  MeshDetail(surface, mesh.triangle, a, v[std::size_t(tri[1])] - a, v[std::size_t(tri[2])] - a,
             hit);
  if (glm::dot(hit.normal, dir) > 0.0f) hit.normal = -hit.normal;
}

int WorldTracer::NearestPrimitive(const Vec3& origin, const Vec3& dir, float& maxT) const {
  if (_nodes.empty()) return -1;
  // A zero component becomes infinity here, which SlabTest is written to handle.
  const Vec3 invDir = 1.0f / dir;
  int nearest = -1;
  // Depth-first, nearer child last on the stack: at most one entry per level waits besides the
  // node being visited, so a tree of _depth levels never needs more than _depth + 1 slots.
  int stack[kStackSize];
  float enter[kStackSize];
  int top = 0;
  float tRoot = 0;
  if (!SlabTest(_nodes[0].lo, _nodes[0].hi, origin, invDir, maxT, tRoot)) return -1;
  stack[top] = 0;
  enter[top++] = tRoot;
  while (top > 0) {
    --top;
    if (enter[top] > maxT) continue;  // a nearer hit was found since this node was queued
    const Node& node = _nodes[std::size_t(stack[top])];
    if (node.count > 0) {
      for (int i = node.first; i < node.first + node.count; ++i) {
        const float t = Intersect(_primitives[std::size_t(i)], origin, dir);
        // The strict comparison keeps the first of several equally distant hits and leaves out a
        // hit exactly at maxT.
        if (t < maxT) maxT = t, nearest = i;
      }
      continue;
    }
    // Visit the nearer child first, so that it can rule out the farther one.
    float tl = 0, tr = 0;
    const bool hl = SlabTest(_nodes[std::size_t(node.first)].lo, _nodes[std::size_t(node.first)].hi,
                             origin, invDir, maxT, tl);
    const bool hr = SlabTest(_nodes[std::size_t(node.right)].lo, _nodes[std::size_t(node.right)].hi,
                             origin, invDir, maxT, tr);
    if (top + 2 > kStackSize) throw std::logic_error("world tracer: traversal stack overflow");
    if (hl && hr) {
      // The farther child is pushed first so that the nearer is popped next. With tl = 2 and tr =
      // 5, a hit at 3 in the left child makes the right one's entry of 5 fail the check above, and
      // its subtree is skipped.
      const bool leftFirst = tl <= tr;
      stack[top] = leftFirst ? node.right : node.first;
      enter[top++] = leftFirst ? tr : tl;
      stack[top] = leftFirst ? node.first : node.right;
      enter[top++] = leftFirst ? tl : tr;
    } else if (hl || hr) {
      stack[top] = hl ? node.first : node.right;
      enter[top++] = hl ? tl : tr;
    }
  }
  return nearest;
}

// Works out the details for the winning primitive only; `t` must be the distance that Intersect
// gave for this same ray.
void WorldTracer::Detail(int nearest, const Vec3& origin, const Vec3& dir, float t,
                         RayHit& hit) const {
  const float maxT = t;
  const Primitive& p = _primitives[std::size_t(nearest)];
  hit.hit = true;
  hit.distance = maxT;
  hit.surface = p.surface;
  hit.point = origin + dir * hit.distance;
  const Vec3 local = p.toLocal * (hit.point - p.center);
  hit.localPoint = local;
  Vec3 n(0, 1, 0);
  switch (p.type) {
    case ShapeType::Box:
      BoxDetail(p.half, local, n, hit.surfaceUv);
      break;
    case ShapeType::Plane:
      n = Vec3(0, 1, 0);
      hit.surfaceUv = Vec2(local.x + p.half.x, local.z + p.half.z);
      break;
    case ShapeType::Sphere: {
      const float r = p.half.x;
      n = local / r;
      // Angles times the radius give arc lengths, so a pattern keeps its scale on spheres of
      // different size. The clamp guards asin, which returns NaN if rounding takes n.y past 1.
      hit.surfaceUv = Vec2(std::atan2(n.z, n.x) * r, std::asin(std::clamp(n.y, -1.0f, 1.0f)) * r);
      break;
    }
    case ShapeType::Cylinder: {
      const float r = p.half.x, hh = p.half.y;
      // A point counts as on a cap when it is within the height tolerance and clearly inside the
      // rim; on the rim itself it is treated as side. For hh = 0.5 the tolerance is 1e-4.
      if (std::abs(std::abs(local.y) - hh) < 1e-4f * std::max(1.0f, hh) &&
          local.x * local.x + local.z * local.z < r * r * (1.0f - 1e-4f)) {
        n = Vec3(0, local.y > 0 ? 1.0f : -1.0f, 0);
        hit.surfaceUv = Vec2(local.x + r, local.z + r);
      } else {
        n = math::Normalized(Vec3(local.x, 0, local.z));
        hit.surfaceUv = Vec2(std::atan2(local.z, local.x) * r, local.y + hh);
      }
      break;
    }
    case ShapeType::Mesh:
      MeshDetail(p.surface, p.triangle, p.v0, p.e1, p.e2, hit);
      if (glm::dot(hit.normal, dir) > 0.0f) hit.normal = -hit.normal;
      // MeshDetail has already set a world-space normal, so the rotation below must not be applied
      // to it again.
      return;
  }
  hit.normal = glm::normalize(p.rotation * n);
  // The normal is turned to face the ray's origin, so a surface seen from behind or from inside
  // gets the normal of the side that was hit.
  if (glm::dot(hit.normal, dir) > 0.0f) hit.normal = -hit.normal;
}

}  // namespace kelvaron::vimbra
