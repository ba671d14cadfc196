#include "interaction/oriented_reticle.hpp"

#include <cmath>

#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {
Vec2 OrientedReticle::DepthUV() const {
  return DepthSource::ScreenToDepthUV(ScreenPosition);
}

Result<float> OrientedReticle::ComputeCenterScreenDistance() const {
  const Vec2 uv = DepthUV();
  const float c = DepthSource::GetDepthFromUV(uv, DepthSource::DepthArray());
  if (c == DepthSource::InvalidDepthValue) return Fail("Invalid depth value");
  return glm::length(DepthSource::ComputeVertex(uv, c));
}

Result<Vec3> OrientedReticle::ComputeNormalMapFromDepthWeightedMeanGradient(Vec2 depthUV) {
  const std::vector<std::int16_t>& depth = DepthSource::DepthArray();
  const Vec2i xy = DepthSource::DepthUVtoXY(depthUV);
  const float c = DepthSource::GetDepthFromUV(depthUV, depth);
  if (c == DepthSource::InvalidDepthValue) return Fail("Invalid depth value");
  float gx = 0.0f, gy = 0.0f;
  int nx = 0, ny = 0;
  for (int dy = -_windowRadiusPixels; dy <= _windowRadiusPixels; ++dy)
    for (int dx = -_windowRadiusPixels; dx <= _windowRadiusPixels; ++dx) {
      if (dx == 0 && dy == 0) continue;
      const float d = DepthSource::GetDepthFromXY(xy.x + dx, xy.y + dy, depth);
      if (d == DepthSource::InvalidDepthValue || std::abs(d - c) > _outlierDepthRatio * c) continue;
      if (dx != 0) {
        gx += (d - c) / static_cast<float>(dx);
        ++nx;
      }
      if (dy != 0) {
        gy += (d - c) / static_cast<float>(dy);
        ++ny;
      }
    }
  if (nx == 0 && ny == 0) return Fail("Invalid confidence value.");
  // Depth per pixel along each image axis; an axis without usable neighbours counts as flat.
  const float slopeX = nx > 0 ? gx / static_cast<float>(nx) : 0.0f;
  const float slopeY = ny > 0 ? gy / static_cast<float>(ny) : 0.0f;
  // The surface's tangents along the image axes, from the mean depth slopes, through the same
  // back-projection as the hub's; away from the principal point the rays fan out, which the
  // tangents then include. At the principal point this is (slopeX / p, -slopeY / p, -1) with p
  // the metres one pixel spans at depth c.
  const Vec3 centre = DepthSource::ComputeVertex(xy.x, xy.y, c);
  const Vec3 alongX = DepthSource::ComputeVertex(xy.x + 1, xy.y, c + slopeX) - centre;
  const Vec3 alongY = DepthSource::ComputeVertex(xy.x, xy.y + 1, c + slopeY) - centre;
  Vec3 normal = math::Normalized(glm::cross(alongY, alongX));
  if (glm::dot(normal, centre) > 0.0f) normal = -normal;  // facing the camera
  if (!math::IsFinite(normal)) return Fail("Invalid depth value");
  return normal;
}

Result<Quat> OrientedReticle::ComputeCenterScreenOrientation() const {
  Result<Vec3> normal = ComputeNormalMapFromDepthWeightedMeanGradient(DepthUV());
  if (!normal) return Fail(normal.Error());
  const Mat4 toWorld = DepthSource::LocalToWorldMatrix();
  const Vec3 w = math::Normalized(Vec3(toWorld * Vec4(*normal, 0.0f)));
  if (!math::IsFinite(w) || glm::length(w) < 0.5f) return Fail("Invalid depth value");
  const Vec3 up(0, 1, 0);
  const Vec3 r = math::Angle(w, up) > 1e-3f ? glm::cross(w, up) : Vec3(1, 0, 0);
  const Vec3 f = glm::cross(w, r);
  return math::LookRotation(f, w);
}

void OrientedReticle::LateUpdate() {
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) return;
  Result<float> distance = ComputeCenterScreenDistance();
  if (!distance) return;
  const Input& input = GetEngine().GetInput();
  const Vec2 screen(ScreenPosition.x * static_cast<float>(input.ScreenWidth()),
                    ScreenPosition.y * static_cast<float>(input.ScreenHeight()));
  if (*distance > 0.0f) {
    // On the screen point's ray at the surface's forward depth: the straight-line distance taken
    // as forward depth would sink the reticle behind surfaces away from the view's centre.
    const Vec2 uv = DepthUV();
    const Vec3 surface = DepthSource::TransformVertexToWorldSpace(DepthSource::ComputeVertex(
        uv, DepthSource::GetDepthFromUV(uv, DepthSource::DepthArray())));
    const Transform& view = camera->GetTransform();
    const float forward = glm::dot(surface - view.Position(), view.Forward());
    if (forward > 0.0f && math::IsFinite(surface))
      GetTransform().SetPosition(camera->ScreenToWorldPoint(Vec3(screen, forward)));
  }
  Result<Quat> orientation = ComputeCenterScreenOrientation();
  if (!orientation) return;
  GetTransform().SetRotation(
      math::Normalize(math::Slerp(*orientation, GetTransform().Rotation(), Interpolation)));
}

KELVARON_REGISTER_CLASS(OrientedReticle, [](auto& c) {
  c.Field("Interpolation", &OrientedReticle::Interpolation);
  c.Field("ScreenPosition", &OrientedReticle::ScreenPosition);
  c.Field("Distance", &OrientedReticle::Distance);
})

}  // namespace kelvaron
