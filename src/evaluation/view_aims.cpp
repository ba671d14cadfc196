#include "evaluation/view_aims.hpp"

#include <cmath>

#include "evaluation/depth_view.hpp"

namespace kelvaron::evaluation {

const std::vector<Vec2> kFiveAims = {{0.5f, 0.5f}, {0.3f, 0.35f}, {0.7f, 0.35f}, {0.3f, 0.65f}, {0.7f, 0.65f}};
const std::vector<Vec2> kNineAims = {{0.25f, 0.25f}, {0.5f, 0.25f}, {0.75f, 0.25f},
                                     {0.25f, 0.5f},  {0.5f, 0.5f},  {0.75f, 0.5f},
                                     {0.25f, 0.75f}, {0.5f, 0.75f}, {0.75f, 0.75f}};

std::vector<Vec3> AimPoints(const vimbra::VimbraFrame& frame, const std::vector<Vec2>& uvs, float farthestM) {
  std::vector<Vec3> points;
  for (const Vec2& uv : uvs) {
    const vimbra::SurfaceSample s = frame.TrueSurfaceAtScreenUv(uv);
    if (s.hit && s.distance <= farthestM) points.push_back(s.point);
  }
  return points;
}

std::vector<SeenPoint> UpwardSurfaces(const vimbra::VimbraFrame& frame) {
  std::vector<SeenPoint> up;
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i) {
      const Vec2 uv(0.15f + 0.7f * i / 6, 0.15f + 0.7f * j / 6);
      const vimbra::SurfaceSample s = frame.TrueSurfaceAtScreenUv(uv);
      if (s.hit && s.normal.y > 0.95f && s.distance <= 4.0f) up.push_back({uv, s});
    }
  return up;
}

std::optional<Stretch> FlatStretch(const vimbra::VimbraFrame& frame, const vimbra::WorldTracer& truth,
                                   float shortestM) {
  const auto up = UpwardSurfaces(frame);
  // Flat, in view and with depth all along: the character's ground probe reads the depth, which
  // shows what hides the floor behind a box, not the floor, and nothing where the sensor gives no
  // depth (a bare table top), where the demo would not have found a surface to put it on.
  const Vec3 eye = frame.CameraPose().position;
  const DepthView depth(JudgedFrame{frame, truth});
  auto flatBetween = [&](const Vec3& a, const Vec3& b) {
    for (int k = 0; k <= 8; ++k) {
      const Vec3 p = a + (b - a) * (float(k) / 8);
      const auto below = truth.Cast(p + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 1.0f);
      if (!below.hit || std::abs(below.point.y - a.y) > 0.01f) return false;
      const auto seen = truth.Cast(eye, below.point - eye);
      if (!seen.hit || seen.distance < glm::distance(eye, below.point) - 0.02f) return false;
      const auto pixel = depth.Project(below.point);
      if (!pixel || depth.Metres(pixel->x, pixel->y) <= 0) return false;
    }
    return true;
  };
  std::optional<Stretch> best;
  float longest = shortestM;
  for (std::size_t i = 0; i < up.size(); ++i)
    for (std::size_t j = i + 1; j < up.size(); ++j) {
      const Vec3 a = up[i].surface.point, b = up[j].surface.point;
      const float length = glm::length(Vec2(a.x - b.x, a.z - b.z));
      if (length < longest || std::abs(a.y - b.y) > 0.01f || !flatBetween(a, b)) continue;
      longest = length;
      // From the nearer end, so that the walk heads away from the camera and stays in view.
      const bool iNearer = up[i].surface.distance <= up[j].surface.distance;
      best = Stretch{iNearer ? up[i] : up[j], iNearer ? up[j] : up[i]};
    }
  return best;
}

}  // namespace kelvaron::evaluation
