#pragma once
// A camera: where it looks from (its object's transform), how it projects, and what it renders to.
// The main camera is the first enabled camera whose object is tagged "MainCamera".
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/geometry.hpp"
#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class CommandBuffer;
class Engine;
class RenderTexture;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// Bits of Camera::DepthTextureMode: which extra textures the camera renders for effects. With
// kDepthTextureDepth set, shaders find the scene's depth in "_CameraDepthTexture".
enum DepthTextureFlags : int {
  kDepthTextureNone = 0,
  kDepthTextureDepth = 1,
  kDepthTextureDepthNormals = 2,
  kDepthTextureMotionVectors = 4,
};

// Points in a camera's rendering where attached command buffers run. The renderer draws forward;
// buffers at the G-buffer and lighting events are kept but never run.
enum class CameraEvent {
  BeforeDepthTexture,
  AfterDepthTexture,
  BeforeGBuffer,
  AfterGBuffer,
  BeforeLighting,
  AfterLighting,
  BeforeForwardOpaque,
  AfterForwardOpaque,
  BeforeSkybox,
  AfterSkybox,
  BeforeForwardAlpha,
  AfterForwardAlpha,
  BeforeImageEffects,
  AfterImageEffects,
  AfterEverything,
};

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
  CameraClearFlags ClearFlags = CameraClearFlags::Skybox;  // the sky is a plain background colour
  Color BackgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
  bool AllowHdr = false;          // renders into a half-float target when set
  int DepthTextureMode = kDepthTextureNone;

  static Camera* Main(const Engine& engine);
  static Camera* Main();  // of the current engine

  // Size in pixels of what the camera renders into: its target texture, or the screen.
  int PixelWidth() const;
  int PixelHeight() const;
  float Aspect() const;

  // The projection; an explicit one (the AR runtime's) replaces the one from the settings.
  Mat4 ProjectionMatrix() const;
  void SetProjectionMatrix(const Mat4& projection) { _projectionOverride = projection; }
  void ResetProjectionMatrix() { _projectionOverride.reset(); }
  bool HasProjectionOverride() const { return _projectionOverride.has_value(); }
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

  // Null: the camera renders to the screen.
  RenderTexture* TargetTexture() const { return _targetTexture.get(); }
  const std::shared_ptr<RenderTexture>& SharedTargetTexture() const { return _targetTexture; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> target) { _targetTexture = std::move(target); }
  void SetTargetTexture(RenderTexture* target);

  // Command buffers replayed at an event of every render. A buffer is held at most once per event:
  // adding it again changes nothing.
  void AddCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer);
  void RemoveCommandBuffer(CameraEvent event, const CommandBuffer* buffer);
  void RemoveCommandBuffers(CameraEvent event);
  void RemoveAllCommandBuffers();
  std::vector<std::shared_ptr<CommandBuffer>> GetCommandBuffers(CameraEvent event) const;
  int CommandBufferCount() const;

 private:
  std::optional<Mat4> _projectionOverride;
  std::shared_ptr<RenderTexture> _targetTexture;
  std::map<CameraEvent, std::vector<std::shared_ptr<CommandBuffer>>> _commandBuffers;
};

}  // namespace kelvaron
