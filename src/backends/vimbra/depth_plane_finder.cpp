/*
 * Turns a raw depth image into a DepthScan whose points carry a surface number, and passes it to
 * the plane detector. Observe estimates normals at sampled pixels and snaps a point onto the
 * nearest matching entry of _faces; points without a match are binned by direction and offset, and
 * a bin that is full enough becomes a new face through AddFace. _faces is the state carried
 * between images: entries are appended and keep their first fit, so a face found in one image
 * labels points of the next.
 */
#include "backends/vimbra/depth_plane_finder.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "backends/vimbra/view_geometry.hpp"

namespace kelvaron::vimbra {
namespace {

constexpr int kStep = 2;               // every other pixel is plenty for planes
constexpr int kSpan = 4;               // normals from neighbours this far: wide enough for noise
constexpr float kFlatCos = 0.9397f;    // within 20 degrees of up or down
constexpr float kUprightSin = 0.3420f; // within 20 degrees of vertical
constexpr float kJoinDistance = 0.03f;
constexpr float kJoinCos = 0.906f;     // 25 degrees: normals of noisy depth stray
constexpr float kBin = 0.03f;
constexpr int kMinShare = 60;          // a new plane needs this share (1 / n) of the samples
constexpr float kHalfSize = 6.0f;      // each plane's grid spans 12 m

}  // namespace

// Needs at least one point, since the plane is put through their mean. The detector's candidate
// number is kept in Face::surface and labels the pixels of a scan; the returned value is the index
// into _faces, and the two need not be equal.
int DepthPlaneFinder::AddFace(const std::vector<Vec3>& points, Vec3 normal) {
  Vec3 centre(0.0f);
  for (const Vec3& p : points) centre += p;
  centre /= float(points.size());
  Face face;
  face.normal = glm::normalize(normal);
  face.offset = glm::dot(face.normal, centre);
  PlaneCandidate c;
  c.centre = centre;
  c.normal = face.normal;
  const Vec3 reference = std::abs(face.normal.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  c.axisU = glm::normalize(glm::cross(reference, face.normal));
  // A floor with normal (0, 1, 0) gets axisU (1, 0, 0) and axisV (0, 0, 1); a wall with normal (0,
  // 0, 1) keeps the cross product (1, 0, 0) and gets axisV (0, -1, 0).
  if (std::abs(face.normal.y) > 0.5f) c.axisU = glm::normalize(reference - face.normal * glm::dot(reference, face.normal));
  c.axisV = glm::cross(c.axisU, c.normal);
  c.half = Vec2(kHalfSize);
  face.surface = _detector.AddCandidate(c);
  _faces.push_back(face);
  return int(_faces.size()) - 1;
}

void DepthPlaneFinder::Observe(const DepthImage16& raw, const CameraIntrinsics& depthIntrinsics,
                               const Pose& sensorPose, std::uint64_t frameIndex) {
  const int w = raw.width, h = raw.height;
  if (w < 3 || h < 3 || raw.millimetres.size() != std::size_t(w) * std::size_t(h)) return;
  auto pointAt = [&](int x, int y, Vec3& p) {
    const std::uint16_t mm = raw.At(x, y);
    if (mm == 0) return false;
    const Vec3 ray = ImagePixelRay(depthIntrinsics, Vec2(float(x), float(y)));
    p = sensorPose.TransformPoint(ray * (float(mm) * 0.001f));
    return true;
  };

  DepthScan scan;
  scan.width = w;
  scan.height = h;
  scan.depth.assign(raw.millimetres.size(), 0.0f);
  scan.surface.assign(raw.millimetres.size(), -1);
  scan.point.assign(raw.millimetres.size(), Vec3(0.0f));
  scan.facing.assign(raw.millimetres.size(), 1.0f);
  scan.luminance.assign(raw.millimetres.size(), 0.5f);

  struct Loose {
    std::size_t pixel;
    Vec3 point;
    Vec3 normal;
  };
  std::vector<Loose> loose;
  // A 160 x 90 image asks for 80 * 45 / 60 = 60 points; the floor of 10 keeps tiny images from
  // making planes out of a few samples.
  const int minPoints = std::max(10, (w / kStep) * (h / kStep) / kMinShare);
  // The margin keeps all four neighbours inside the image, so a side of 8 pixels or fewer yields
  // no samples.
  for (int y = kSpan; y < h - kSpan; y += kStep) {
    for (int x = kSpan; x < w - kSpan; x += kStep) {
      Vec3 p, l, r, d, u;
      if (!pointAt(x, y, p) || !pointAt(x - kSpan, y, l) || !pointAt(x + kSpan, y, r) ||
          !pointAt(x, y - kSpan, u) || !pointAt(x, y + kSpan, d))
        continue;
      const float z = float(raw.At(x, y)) * 0.001f;
      // A depth edge between the neighbours is no surface.
      const float edge = 0.15f * z;
      // The limit scales with depth: at 2 m a neighbour may differ by up to 0.3 m.
      bool onEdge = false;
      for (Vec2i q : {Vec2i(x - kSpan, y), Vec2i(x + kSpan, y), Vec2i(x, y - kSpan), Vec2i(x, y + kSpan)})
        onEdge = onEdge || std::abs(float(raw.At(q.x, q.y)) * 0.001f - z) > edge;
      if (onEdge) continue;
      Vec3 n = glm::cross(r - l, d - u);
      const float len = glm::length(n);
      if (len < 1e-9f) continue;
      n /= len;
      // Turning the normal towards the sensor tells a floor from a ceiling and keeps the two sides
      // of a thin wall in separate faces.
      if (glm::dot(n, sensorPose.position - p) < 0.0f) n = -n;
      const bool flat = std::abs(n.y) >= kFlatCos, upright = std::abs(n.y) <= kUprightSin;
      if (!flat && !upright) continue;
      const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
      int best = -1;
      float bestDistance = kJoinDistance;
      for (std::size_t f = 0; f < _faces.size(); ++f) {
        const Face& face = _faces[f];
        if (glm::dot(face.normal, n) < kJoinCos) continue;
        const float distance = std::abs(glm::dot(face.normal, p) - face.offset);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = int(f);
        }
      }
      if (best >= 0) {
        const Face& face = _faces[std::size_t(best)];
        scan.surface[i] = face.surface;
        // The point moves onto the face along its normal, while depth keeps the measured value.
        scan.point[i] = p - face.normal * (glm::dot(face.normal, p) - face.offset);
        scan.depth[i] = z;
      } else {
        loose.push_back({i, p, n});
      }
    }
  }

  // New planes from points that agree: grouped by facing (up, down, or one of 36 headings) and
  // by their offset along it.
  std::map<std::pair<int, int>, std::vector<const Loose*>> groups;
  // The groups hold pointers into loose, so it must not grow from here on.
  for (const Loose& l : loose) {
    int facing;
    Vec3 axis;
    if (std::abs(l.normal.y) >= kFlatCos) {
      facing = l.normal.y > 0 ? -1 : -2;
      axis = Vec3(0, l.normal.y > 0 ? 1.0f : -1.0f, 0);
    } else {
      const float heading = std::atan2(l.normal.x, l.normal.z);
      // Sectors of ten degrees: a heading of 47 degrees gives (47 + 180) / 10 = 22.7, so sector
      // 22, whose middle is 22.5 * 10 - 180 = 45 degrees. The modulo folds +180 degrees, which
      // would give 36, into sector 0.
      facing = int(std::floor((heading + float(M_PI)) / (float(M_PI) / 18.0f))) % 36;
      const float a = (float(facing) + 0.5f) * float(M_PI) / 18.0f - float(M_PI);
      axis = Vec3(std::sin(a), 0, std::cos(a));
    }
    groups[{facing, int(std::floor(glm::dot(axis, l.point) / kBin))}].push_back(&l);
  }
  for (const auto& [key, members] : groups) {
    // The cap counts the faces of all images so far; once it is reached, known faces still collect
    // points. Groups come in key order (down, up, then headings), which decides who gets the last
    // places.
    if (int(members.size()) < minPoints || int(_faces.size()) >= kMaxPlanes) continue;
    std::vector<Vec3> points;
    Vec3 normal(0.0f);
    for (const Loose* l : members) {
      points.push_back(l->point);
      normal += l->normal;
    }
    // A new plane is made exactly horizontal or exactly vertical, whatever the tilt of its
    // averaged normals.
    if (key.first < 0) normal = Vec3(0, key.first == -1 ? 1.0f : -1.0f, 0);
    else normal.y = 0.0f;
    if (glm::length(normal) < 1e-6f) continue;
    const Face& face = _faces[std::size_t(AddFace(points, normal))];
    for (const Loose* l : members) {
      scan.surface[l->pixel] = face.surface;
      scan.point[l->pixel] = l->point - face.normal * (glm::dot(face.normal, l->point) - face.offset);
      scan.depth[l->pixel] = float(raw.millimetres[l->pixel]) * 0.001f;
    }
  }
  _detector.Observe(scan, raw, sensorPose, frameIndex);
}

}  // namespace kelvaron::vimbra
