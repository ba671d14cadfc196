/*
 * Turns a camera's transform and projection settings into matrices, and maps points between world,
 * viewport (0 to 1 across the image) and pixels. World points pass through the view matrix, the
 * projection and the divide by w; the way back inverts those steps. The screen functions only
 * scale the viewport ones by the pixel size. Matrices are computed on each call, so changed
 * settings apply at once. The registration at the end lets scene files fill the settings.
 */
#include "engine/rendering/camera.hpp"

#include <algorithm>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/render_texture.hpp"

namespace kelvaron {

Camera* Camera::Main(const Engine& engine) {
  for (Camera* c : engine.FindObjectsOfType<Camera>())
    if (c->GetObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

// Null when there is no current engine as well as when no camera has the tag, so callers must
// check.
Camera* Camera::Main() {
  Engine* engine = Engine::Current();
  return engine ? Main(*engine) : nullptr;
}

int Camera::PixelWidth() const {
  if (RenderTexture* t = TargetTexture()) return t->Width();
  return GetEngine().GetInput().ScreenWidth();
}

int Camera::PixelHeight() const {
  if (RenderTexture* t = TargetTexture()) return t->Height();
  return GetEngine().GetInput().ScreenHeight();
}

float Camera::Aspect() const {
  // The floor of 1 avoids dividing by a zero height.
  return static_cast<float>(PixelWidth()) / static_cast<float>(std::max(1, PixelHeight()));
}

Mat4 Camera::ProjectionMatrix() const {
  // An override skips Aspect() too, so it must already fit the target's proportions.
  if (_projectionOverride) return *_projectionOverride;
  if (Orthographic) return math::Orthographic(OrthographicSize, Aspect(), NearClipPlane, FarClipPlane);
  return math::Perspective(FieldOfView, Aspect(), NearClipPlane, FarClipPlane);
}

Mat4 Camera::CameraToWorldMatrix() const {
  const Transform& t = GetTransform();
  // Unit scale replaces the object's own, so view depths stay in world units.
  return math::Trs(t.Position(), t.Rotation(), Vec3(1.0f));
}

Mat4 Camera::WorldToCameraMatrix() const { return glm::inverse(CameraToWorldMatrix()); }

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  Vec3 view = math::MultiplyPoint3x4(WorldToCameraMatrix(), world);
  Vec4 clip = ProjectionMatrix() * Vec4(view, 1.0f);
  // Under perspective, w nears 0 for points level with the camera; the substitute keeps the divide
  // finite.
  float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  // Clip ratios of -1, 0 and 1 become 0, 0.5 and 1. The z is view depth, which
  // ViewportToWorldPoint expects back.
  return {(clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  Vec3 v = WorldToViewportPoint(world);
  return {v.x * PixelWidth(), v.y * PixelHeight(), v.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
  // Unproject the viewport point onto the plane at view depth z.
  Mat4 inverseProjection = glm::inverse(ProjectionMatrix());
  Vec2 ndc(viewport.x * 2 - 1, viewport.y * 2 - 1);
  Vec4 nearPoint = inverseProjection * Vec4(ndc, -1.0f, 1.0f);
  Vec4 farPoint = inverseProjection * Vec4(ndc, 1.0f, 1.0f);
  Vec3 a = Vec3(nearPoint) / nearPoint.w;
  Vec3 b = Vec3(farPoint) / farPoint.w;
  // If a and b lie at depths 0.1 and 100, a requested 50.05 gives t = 0.5. Values outside 0 to 1
  // extrapolate along the line; equal depths fall back to a.
  float t = std::abs(b.z - a.z) > 1e-12f ? (viewport.z - a.z) / (b.z - a.z) : 0.0f;
  Vec3 view = a + (b - a) * t;
  return math::MultiplyPoint3x4(CameraToWorldMatrix(), view);
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  return ViewportToWorldPoint(
      {screen.x / std::max(1, PixelWidth()), screen.y / std::max(1, PixelHeight()), screen.z});
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
  Vec3 a = ViewportToWorldPoint({viewport.x, viewport.y, NearClipPlane});
  // One unit deeper in view space, so the difference follows the line of sight in both
  // projections.
  Vec3 b = ViewportToWorldPoint({viewport.x, viewport.y, NearClipPlane + 1.0f});
  return Ray(a, b - a);
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
  return ViewportPointToRay(
      {screen.x / std::max(1, PixelWidth()), screen.y / std::max(1, PixelHeight())});
}

std::array<Plane, 6> Camera::FrustumPlanes() const {
  return CalculateFrustumPlanes(ViewProjectionMatrix());
}

void Camera::SetTargetTexture(RenderTexture* target) {
  // Takes shared ownership from the raw pointer. A target not held by a shared_ptr yields null
  // here rather than throwing, and the camera then renders to the screen.
  _targetTexture =
      target ? std::dynamic_pointer_cast<RenderTexture>(target->weak_from_this().lock()) : nullptr;
}

void Camera::AddCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer) {
  if (!buffer) return;
  auto& list = _commandBuffers[event];
  // Compares by pointer; a repeated buffer keeps its first position.
  if (std::find(list.begin(), list.end(), buffer) == list.end()) list.push_back(std::move(buffer));
}

void Camera::RemoveCommandBuffer(CameraEvent event, const CommandBuffer* buffer) {
  auto it = _commandBuffers.find(event);
  if (it == _commandBuffers.end()) return;
  std::erase_if(it->second, [buffer](const auto& b) { return b.get() == buffer; });
}

void Camera::RemoveCommandBuffers(CameraEvent event) { _commandBuffers.erase(event); }

void Camera::RemoveAllCommandBuffers() { _commandBuffers.clear(); }

// Returns a copy, so callers can iterate while buffers are attached or removed.
std::vector<std::shared_ptr<CommandBuffer>> Camera::GetCommandBuffers(CameraEvent event) const {
  auto it = _commandBuffers.find(event);
  return it == _commandBuffers.end() ? std::vector<std::shared_ptr<CommandBuffer>>{} : it->second;
}

int Camera::CommandBufferCount() const {
  int n = 0;
  // A buffer attached at two events counts twice.
  for (auto& [event, list] : _commandBuffers) n += static_cast<int>(list.size());
  return n;
}

// Must precede the registration below, which instantiates the converter that uses these names.
template <>
struct EnumNames<CameraClearFlags> {
  static std::vector<std::pair<std::string, CameraClearFlags>> Get() {
    return {{"Skybox", CameraClearFlags::Skybox},
            {"SolidColor", CameraClearFlags::SolidColor},
            {"Depth", CameraClearFlags::Depth},
            {"Nothing", CameraClearFlags::Nothing}};
  }
};

KELVARON_REGISTER_CLASS(Camera, [](auto& c) {
  c.Field("FieldOfView", &Camera::FieldOfView);
  c.Field("NearClipPlane", &Camera::NearClipPlane);
  c.Field("FarClipPlane", &Camera::FarClipPlane);
  c.Field("Orthographic", &Camera::Orthographic);
  c.Field("OrthographicSize", &Camera::OrthographicSize);
  c.Field("Depth", &Camera::Depth);
  c.Field("CullingMask", &Camera::CullingMask);
  // Accepts a name or its integer: "SolidColor" and 2 read the same.
  c.Field("ClearFlags", &Camera::ClearFlags);
  c.Field("BackgroundColor", &Camera::BackgroundColor);
  c.Field("AllowHdr", &Camera::AllowHdr);
  c.Field("DepthTextureMode", &Camera::DepthTextureMode);
})

}  // namespace kelvaron
