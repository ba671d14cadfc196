#pragma once
// A camera: where it looks from (its object's transform), how it projects, and what it renders to.
// The main camera is the first enabled camera whose object is tagged "MainCamera".
#include <optional>

#include "core/geometry.hpp"
#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Engine;
class RenderTexture;

class Camera : public Component {
 public:
  // Settings.
  float FieldOfView = 60.0f;  // vertical, degrees
  float NearClipPlane = 0.1f;
  float FarClipPlane = 100.0f;
  bool Orthographic = false;
  float OrthographicSize = 5.0f;  // half height in world units
  float Depth = 0;                // cameras render in increasing depth order
  int CullingMask = ~0;           // layers rendered, one bit per layer

  static Camera* Main(const Engine& engine);
  static Camera* Main();  // of the current engine

  // Size in pixels of what the camera renders into: its target texture, or the screen.
  int PixelWidth() const;
  int PixelHeight() const;
  float Aspect() const;

  // The projection; an explicit one (the AR runtime's) replaces the one from the settings.
  Mat4 ProjectionMatrix() const;
  void SetProjectionMatrix(const Mat4& projection) { projectionOverride_ = projection; }
  void ResetProjectionMatrix() { projectionOverride_.reset(); }
  bool HasProjectionOverride() const { return projectionOverride_.has_value(); }
  // World to camera space (camera looks down +Z).
  Mat4 WorldToCameraMatrix() const;
  Mat4 CameraToWorldMatrix() const;
  Mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

  // Screen points are pixels with the origin bottom-left; z is the distance along the view axis.
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Ray ScreenPointToRay(const Vec2& screen) const;
  Ray ViewportPointToRay(const Vec2& viewport) const;
  // Six planes, normals inward: left, right, bottom, top, near, far.
  std::array<Plane, 6> FrustumPlanes() const;

  RenderTexture* TargetTexture() const { return targetTexture_.Get(); }
  void SetTargetTexture(RenderTexture* target);

 private:
  std::optional<Mat4> projectionOverride_;
  Ref<RenderTexture> targetTexture_;
};

}  // namespace kelvaron
