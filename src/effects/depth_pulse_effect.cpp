/*
 * Moves a band of light through depth by changing one number, _pulseDepth, and handing it to the
 * object's material each frame. Start makes the placeholder depth texture and fetches the
 * material; Update refreshes the texture, sends the values and has InitializeMesh build the grid
 * once the texture has a real size. The AnimateValue sequence writes _pulseDepth and Update reads
 * it. Both sweep directions share that value, so a new sweep carries on from where an interrupted
 * one stopped.
 */
#include "effects/depth_pulse_effect.hpp"

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/binding/runtime_depth_texture.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/scene_object.hpp"
#include "engine/screen_rotation.hpp"
#include "platform/ar/ar_frame.hpp"
#include "platform/ar/ar_session.hpp"
#include "shared/depth_mesh_grid.hpp"
#include "shared/grid_triangulation.hpp"
#include "shared/shadow_receiver_mesh.hpp"

namespace kelvaron {
namespace {

const char* const kDepthTexture = "_CurrentDepthTexture";

}  // namespace

std::vector<std::int32_t> DepthPulseEffect::GenerateTriangles(int width, int height) {
  return GenerateGridTriangles(width, height);
}

// An orientation that has no matrix keeps the previous rotation, so the view does not jump.
Mat4 DepthPulseEffect::ScreenRotationFor(ScreenOrientation orientation, const Mat4& previous) {
  // As the depth hub turns depth camera space into the view of a camera held this way.
  return ScreenRotationMatrix(orientation).value_or(previous);
}

void DepthPulseEffect::Start() {
  _depthTexture =
      std::make_shared<Texture2D>(_defaultTextureSize, _defaultTextureSize, TextureFormat::RGB565,
                                  false);
  _depthTexture->SetName("DepthPulseDepth");
  // Point filtering keeps each texel's depth unmixed. Blending across an object's edge, say
  // between 1000 mm and 3000 mm, would give 2000 mm, where there is no surface.
  _depthTexture->SetFilter(FilterMode::Point);
  auto* renderer = GetComponent<MeshRenderer>();
  _material = renderer ? renderer->GetMaterial() : nullptr;
  // Leaving _material null is what keeps Update idle from here on.
  if (!_material) {
    Log::Warning("DepthPulseEffect needs a mesh renderer with a material; the pulse stays hidden");
    return;
  }
  _material->SetTexture(kDepthTexture, _depthTexture);
  UpdateScreenOrientation();
}

void DepthPulseEffect::UpdateScreenOrientation() {
  _screenRotation = ScreenRotationFor(GetEngine().GetInput().Orientation(), _screenRotation);
  if (_material) _material->SetMatrix("_ScreenRotation", _screenRotation);
}

void DepthPulseEffect::Update() {
  if (!_material) return;
  if (const IArSession* session = GetEngine().Service<IArSession>())
    UpdateRuntimeDepthTexture(session->Frame(), RuntimeDepthKind::Depth, _depthTexture);
  _material->SetTexture(kDepthTexture, _depthTexture);
  _material->SetFloat("_PulseWidth", PulseWidthM);
  _material->SetFloat("_PulseDepth", _pulseDepth);
  _material->SetFloat("_MaximumPulseDepth", MaximumPulseDepth);
  _material->SetFloat("_StartFadingDepth", StartFadingDepth);
  // The shadow limit follows the pulse: with the band at 3.5 m, shadows reach 3.5 m in that frame.
  if (ShadowReceiver) ShadowReceiver->MaximumMeshDistance = _pulseDepth;
  UpdateScreenOrientation();

  const int width = _depthTexture->Width(), height = _depthTexture->Height();
  // The texture's size is the only sign used here that real depth has arrived.
  const bool placeholder = width == _defaultTextureSize && height == _defaultTextureSize;
  // A new depth size (a recording played back at another resolution) needs a new grid.
  const bool resized = _mesh && _mesh->VertexCount() != width * height;
  // _initialized stays false when InitializeMesh gives up early, so it is tried again each frame.
  // After that only a changed vertex count rebuilds the grid: 160 x 90 has 14400 vertices, while a
  // 320 x 180 image needs 57600.
  if (!placeholder && (!_initialized || resized)) InitializeMesh();
}

void DepthPulseEffect::InitializeMesh() {
  const int width = _depthTexture->Width(), height = _depthTexture->Height();
  if (const IArSession* session = GetEngine().Service<IArSession>())
    _intrinsics = session->Frame().TextureIntrinsics();
  const Vec2i dims = _intrinsics.ImageDimensions;
  if (dims.x <= 0 || dims.y <= 0) return;  // no intrinsics yet: try again next frame
  // The intrinsics are in pixels of the camera image and must be brought to pixels of the depth
  // image. For a 640 x 480 image and 160 x 120 depth the scale is 0.25, so a focal length of 500
  // becomes 125 and a principal point x of 320 becomes 80.
  _intrinsicsScale = Vec2(static_cast<float>(width) / static_cast<float>(dims.x),
                          static_cast<float>(height) / static_cast<float>(dims.y));
  _mesh = DepthMeshGrid::Create(width, height);
  if (!_mesh) return;
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
  _material->SetFloat("_FocalLengthX", _intrinsicsScale.x * _intrinsics.FocalLength.x);
  _material->SetFloat("_FocalLengthY", _intrinsicsScale.y * _intrinsics.FocalLength.y);
  _material->SetFloat("_PrincipalPointX", _intrinsics.PrincipalPoint.x * _intrinsicsScale.x);
  _material->SetFloat("_PrincipalPointY", _intrinsics.PrincipalPoint.y * _intrinsicsScale.y);
  _material->SetInt("_ImageDimensionsX", width);
  _material->SetInt("_ImageDimensionsY", height);
  // Set only after the mesh and every camera value are in place, so each early return above leaves
  // the set-up to be retried.
  _initialized = true;
}

void DepthPulseEffect::StartSweep(float target) {
  // Two sweeps running at once would both write _pulseDepth, and the older one would hide the
  // renderer while the newer was still moving.
  StopSequence(_currentSequence);
  _currentSequence = StartSequence(AnimateValue(target, PulseDurationS), "AnimateValue");
}

void DepthPulseEffect::StartPulseToHorizon() {
  // A pulse that already reached the horizon sends a new one out from the camera; otherwise a
  // second press would sweep from the maximum to itself and show nothing.
  if (_pulseDepth >= MaximumPulseDepth) _pulseDepth = 0.0f;
  StartSweep(MaximumPulseDepth);
}

void DepthPulseEffect::StartPulseToCamera() {
  StartSweep(0.0f);
}

// Moves _pulseDepth linearly from its current value to the target, always over the full duration.
// From 0 to 7 m in 5 s, a frame of 0.02 s adds 0.004 to t and 0.028 m to the depth; starting from
// 3 m the band takes the same 5 s and so moves more slowly.
Sequence DepthPulseEffect::AnimateValue(float targetValue, float animationTime) {
  auto* renderer = GetComponent<MeshRenderer>();
  if (renderer) renderer->SetEnabled(true);
  const float start = _pulseDepth;
  float t = 0.0f;
  _pulseDepth = start;
  // Waits a frame before the loop, so the start value gets its own frame and the first time step
  // added is that of a later frame.
  co_await NextFrame{};
  while (true) {
    // A sweep of no duration (or a bad one) arrives at once instead of dividing by zero.
    t = animationTime > 0.0f ? t + GetEngine().GetTime().DeltaTime() / animationTime : 1.0f;
    // Leaves before interpolating, so a long last frame cannot carry the pulse past its target.
    if (t >= 1.0f) break;
    _pulseDepth = math::Lerp(start, targetValue, t);
    co_await NextFrame{};
  }
  // Sets the target exactly rather than a near value; the test in StartPulseToHorizon for a
  // finished pulse depends on it.
  _pulseDepth = targetValue;
  if (renderer) renderer->SetEnabled(false);
}

// Update sends the depth and width settings every frame, so changes to them show during a sweep.
// PulseDurationS is read only when a sweep starts.
KELVARON_REGISTER_CLASS(DepthPulseEffect, [](auto& c) {
  c.Field("StartFadingDepth", &DepthPulseEffect::StartFadingDepth);
  c.Field("MaximumPulseDepth", &DepthPulseEffect::MaximumPulseDepth);
  c.Field("PulseDurationS", &DepthPulseEffect::PulseDurationS);
  c.Field("PulseWidthM", &DepthPulseEffect::PulseWidthM);
  c.Field("ShadowReceiver", &DepthPulseEffect::ShadowReceiver);
  c.Method("StartPulseToHorizon", &DepthPulseEffect::StartPulseToHorizon);
  c.Method("StartPulseToCamera", &DepthPulseEffect::StartPulseToCamera);
})

}  // namespace kelvaron
