#pragma once
// Small vector helpers, bounding-box corners, and the projection of objects to screen rectangles
// (in top-left screen pixels: x from the left edge, y from the top edge) through the main camera.
#include <array>

#include "core/math.hpp"

namespace kelvaron {

class SceneObject;

class Utilities {
 public:
  Utilities() = delete;

  static Vec2 MultiplyVector2(Vec2 v1, Vec2 v2) { return Vec2(v1.x * v2.x, v1.y * v2.y); }
  static Vec2 GetXY(const Vec3& v) { return Vec2(v.x, v.y); }

  // The eight corners of the box around the local bounds of every mesh in the object and its
  // children (grown from the zero-size box at the local origin), in mesh-local coordinates.
  static std::array<Vec3, 8> GetBoundingBoxVertices(const SceneObject& targetObject);
  // The corners of the box of size `dimensions` centred on `origin`, in the order (min, min, min),
  // (max, max, max), (min, min, max), (min, max, min), (max, min, min), (min, max, max),
  // (max, min, max), (max, max, min).
  static std::array<Vec3, 8> GetBoundingBoxVertices(const Vec3& origin, const Vec3& dimensions);

  // The main camera's projection of a world point, in top-left screen pixels.
  static Vec2i WorldPointToScreenPoint(const Vec3& worldPoint);
  // Whether the world box of the object's collider (or its first child's) is inside or meets the
  // main camera's frustum. False for null, and without a collider or main camera.
  static bool IsObjectInCameraView(const SceneObject* sourceObject);
  // The screen rectangle around the world bounds of the first renderer in the object or its
  // children, clamped to the screen; (0, 0, 0, 0) without a renderer.
  static RectI GetScreenBoundingRectInt(const SceneObject& sourceObject);

  // Each component rounded to `numDecimals` decimals, halves to the even neighbour.
  static Vec3 Round(const Vec3& vector, int numDecimals);
};

}  // namespace kelvaron
