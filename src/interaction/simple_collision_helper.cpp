/*
 * Estimates how much of an object is sunk into the real scene by testing sample points against the
 * depth map. TestCollision takes the points from GetVertices, classifies each through
 * TestCollisionOnVertex and returns hits divided by usable points. Nothing is kept between calls,
 * so an answer holds only for the depth map and camera pose at the time of the call.
 */
#include "interaction/simple_collision_helper.hpp"

#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

const std::array<Vec3, 13> SimpleCollisionHelper::_offsets = {
    Vec3(0, 0, 0),
    Vec3(-1, -1, -1), Vec3(1, -1, -1), Vec3(1, -1, 1), Vec3(-1, -1, 1),
    Vec3(-1, 0, -1),  Vec3(1, 0, -1),  Vec3(1, 0, 1),  Vec3(-1, 0, 1),
    Vec3(-1, 1, -1),  Vec3(1, 1, -1),  Vec3(1, 1, 1),  Vec3(-1, 1, 1),
};

std::array<Vec3, 13> SimpleCollisionHelper::GetVertices(const SceneObject& sceneObject,
                                                        const Mat4& transform) {
  const auto* box = sceneObject.GetComponent<BoxCollider>();
  const Vec3 c = box ? box->Center : Vec3(0.0f);
  const Vec3 s = box ? box->Size : Vec3(0.0f);
  // The collider box, grown to hold the object's origin when it does not.
  Bounds bounds;
  // Two opposite corners are enough to enclose the box. Centre (0, 2, 0) with size (2, 2, 2) spans
  // y from 1 to 3; with the origin included, y runs from 0 to 3, so the sampled centre moves to y
  // = 1.5.
  bounds.Encapsulate(c + s * 0.5f);
  bounds.Encapsulate(c - s * 0.5f);
  std::array<Vec3, 13> points;
  for (std::size_t i = 0; i < _offsets.size(); ++i)
    points[i] = math::MultiplyPoint(transform, bounds.center + _offsets[i] * bounds.extents);
  return points;
}

CollisionResults SimpleCollisionHelper::TestCollisionOnVertex(const Vec3& targetWorldPosition) {
  Engine* engine = Engine::Current();
  Camera* camera = engine ? Camera::Main(*engine) : nullptr;
  if (!camera) return CollisionResults::InvalidDepth;
  const Vec3 screen = camera->WorldToScreenPoint(targetWorldPosition);
  const float width = static_cast<float>(engine->GetInput().ScreenWidth());
  const float height = static_cast<float>(engine->GetInput().ScreenHeight());
  // Dividing by the screen size turns pixels into the 0..1 screen UV that the depth mapping takes.
  const Vec2 uv = DepthSource::ScreenToDepthUV(Vec2(screen.x / width, screen.y / height));
  const float depth = DepthSource::GetDepthFromUV(uv, DepthSource::DepthArray());
  if (depth == DepthSource::InvalidDepthValue) return CollisionResults::InvalidDepth;
  // With the surface at 2.00 m, a point at 2.10 m is still free and one at 2.15 m collides.
  return screen.z > depth + _vertexCollisionThresholdInMeters ? CollisionResults::Collided
                                                              : CollisionResults::NoCollision;
}

float SimpleCollisionHelper::TestCollision(const SceneObject& sceneObject, const Mat4& transform) {
  int valid = static_cast<int>(_offsets.size());
  int hits = 0;
  for (const Vec3& point : GetVertices(sceneObject, transform)) {
    const CollisionResults result = TestCollisionOnVertex(point);
    // Points without depth shrink the divisor: 5 hits with 3 of 13 points invalid give 5 / 10 =
    // 0.5, not 5 / 13.
    if (result == CollisionResults::InvalidDepth) --valid;
    if (result == CollisionResults::Collided) ++hits;
  }
  return valid > 0 ? static_cast<float>(hits) / static_cast<float>(valid) : 0.0f;
}

}  // namespace kelvaron
