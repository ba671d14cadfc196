/*
 * Turns objects into box corners and box corners into screen rectangles. GetScreenBoundingRectInt
 * runs the whole chain: world bounds, eight corners, projection of each through
 * WorldPointToScreenPoint, then the smallest rectangle around them cut to the screen. Nothing is
 * cached: the main camera and the screen size are fetched on each call, so a result holds only for
 * the camera pose and window at that moment.
 */
#include "depth/utilities.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geometry.hpp"
#include "core/math_ops.hpp"
#include "depth/truncate.hpp"
#include "engine/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {
namespace {

std::array<Vec3, 8> Corners(const Vec3& mn, const Vec3& mx) {
  return {Vec3(mn.x, mn.y, mn.z), Vec3(mx.x, mx.y, mx.z), Vec3(mn.x, mn.y, mx.z),
          Vec3(mn.x, mx.y, mn.z), Vec3(mx.x, mn.y, mn.z), Vec3(mn.x, mx.y, mx.z),
          Vec3(mx.x, mn.y, mx.z), Vec3(mx.x, mx.y, mn.z)};
}

// Without a current engine the size is 0, and the clamping in GetScreenBoundingRectInt then
// collapses the rectangle to zero size.
int ScreenHeight() {
  Engine* engine = Engine::Current();
  return engine ? engine->GetInput().ScreenHeight() : 0;
}

int ScreenWidth() {
  Engine* engine = Engine::Current();
  return engine ? engine->GetInput().ScreenWidth() : 0;
}

}  // namespace

std::array<Vec3, 8> Utilities::GetBoundingBoxVertices(const SceneObject& targetObject) {
  // Because growth starts from the origin, a single mesh spanning x 2 to 3 gives a box from 0 to
  // 3. With no meshes all eight corners are the origin.
  Bounds box;  // zero size at the local origin
  for (const MeshFilter* filter : targetObject.GetComponentsInChildren<MeshFilter>(true)) {
    const Mesh* mesh = filter->GetMesh();
    if (!mesh) continue;
    box.Encapsulate(mesh->GetBounds().Min());
    box.Encapsulate(mesh->GetBounds().Max());
  }
  return Corners(box.Min(), box.Max());
}

std::array<Vec3, 8> Utilities::GetBoundingBoxVertices(const Vec3& origin, const Vec3& dimensions) {
  const Vec3 h = dimensions * 0.5f;
  return Corners(origin - h, origin + h);
}

Vec2i Utilities::WorldPointToScreenPoint(const Vec3& worldPoint) {
  const Camera* camera = Camera::Main();
  // This is the same answer a projected point of (0, 0) would give: the bottom-left corner.
  if (!camera) return Vec2i(0, ScreenHeight());
  // The projected y counts up from the bottom edge and is flipped below: on a screen 1080 high,
  // 1000.7 truncates to 1000 and becomes 80.
  const Vec3 p = camera->WorldToScreenPoint(worldPoint);
  // Measured from the top edge; 64-bit so that points far off screen cannot overflow.
  const long long y = static_cast<long long>(ScreenHeight()) - TruncateToInt(p.y);
  // A y saturated at the int minimum would flip to 2147484728 on that screen, above the int
  // maximum, so it is clamped before narrowing.
  return Vec2i(TruncateToInt(p.x),
               static_cast<int>(std::clamp<long long>(y, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max())));
}

bool Utilities::IsObjectInCameraView(const SceneObject* sourceObject) {
  if (!sourceObject) return false;
  const Camera* camera = Camera::Main();
  if (!camera) return false;
  const auto planes = camera->FrustumPlanes();
  const Collider* collider = sourceObject->GetComponent<Collider>();
  const Transform& transform = sourceObject->GetTransform();
  if (!collider && transform.ChildCount() > 0)
    collider = transform.Child(0)->Object().GetComponent<Collider>();
  // Objects without a collider on themselves or their first child are never in view.
  if (!collider) return false;
  return TestPlanesAABB(planes, collider->WorldBounds());
}

RectI Utilities::GetScreenBoundingRectInt(const SceneObject& sourceObject) {
  const Renderer* renderer = sourceObject.GetComponentInChildren<Renderer>();
  if (!renderer) return RectI{0, 0, 0, 0};
  const Bounds b = renderer->WorldBounds();
  // All eight corners are needed, since which of them lands outermost on screen depends on how the
  // camera is turned.
  const auto corners = GetBoundingBoxVertices(b.center, b.Size());
  Vec2i mn = WorldPointToScreenPoint(corners[0]);
  Vec2i mx = mn;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    const Vec2i p = WorldPointToScreenPoint(corners[i]);
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  const int width = ScreenWidth();
  const int height = ScreenHeight();
  // Both edges are clamped before the size is taken, so it cannot go negative. On a screen 1920
  // wide, a box from -100 to 500 gives x 0 and width 500, and one from 2000 to 2100 gives x 1920
  // and width 0.
  const int xMin = std::max(std::min(mn.x, width), 0);
  const int yMin = std::max(std::min(mn.y, height), 0);
  const int xMax = std::max(std::min(mx.x, width), 0);
  const int yMax = std::max(std::min(mx.y, height), 0);
  return RectI{xMin, yMin, xMax - xMin, yMax - yMin};
}

Vec3 Utilities::Round(const Vec3& vector, int numDecimals) {
  // With 2 decimals the scale is 100, so 1.237 becomes 123.7, then 124, then 1.24. A negative
  // count rounds left of the point: -1 turns 47 into 50.
  const float m = std::pow(10.0f, static_cast<float>(numDecimals));
  return Vec3(math::Round(vector.x * m) / m, math::Round(vector.y * m) / m,
              math::Round(vector.z * m) / m);
}

}  // namespace kelvaron
