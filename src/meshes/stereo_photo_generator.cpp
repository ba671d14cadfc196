#include "meshes/stereo_photo_generator.hpp"

#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "depth/view_measure.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader_properties.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/scene_object.hpp"
#include "platform/render_device.hpp"
#include "shared/depth_mesh_grid.hpp"
#include "shared/grid_triangulation.hpp"

namespace kelvaron {
namespace {

const char* const kDepthTexture = "_CurrentDepthTexture";
const char* const kCameraTexture = "_MainTex";
const char* const kCameraViewMatrix = "_CameraViewMatrix";
const char* const kTextureProjectionMatrix = "_TextureProjectionMatrix";
const char* const kDemoCameraImage = "_DemoBackgroundCameraImage";
const char* const kUiObjects[] = {"Carousel UI", "InfoCanvas", "Canvas"};

float SmoothBetween(float a, float b, float t) {
  return a + (b - a) * math::SmoothStep(t);
}

// The world point at the middle of the screen: its depth pixel's, else one at the depth found
// nearest around it, else at the view's median depth, on the middle's ray. A hole there (a black
// screen, a window, a hall beyond the sensor's range) still gets a target about as far away as what
// is in view, so the orbit keeps the size the scene calls for. Nothing when the view has no depth.
std::optional<Vec3> ScreenMiddleTarget(const Camera& camera, Vec2 screen) {
  const Vec3 seen = DepthSource::GetVertexInWorldSpaceFromScreenXY(
      static_cast<int>(screen.x) / 2, static_cast<int>(screen.y) / 2, &DepthSource::DepthArray());
  const Vec3 eye = camera.GetTransform().Position();
  if (math::IsFinite(seen) && seen != eye) return seen;
  std::optional<float> depth = view_measure::DepthUnderScreenUV(Vec2(0.5f));
  if (!depth) depth = view_measure::MedianDepthM();
  if (!depth) return std::nullopt;
  return camera.ViewportToWorldPoint(Vec3(0.5f, 0.5f, *depth));  // depth along the view axis
}

}  // namespace

std::vector<std::int32_t> StereoPhotoGenerator::GenerateTriangles(int width, int height) {
  return GenerateGridTriangles(width, height);
}

StereoPhotoGenerator::OrbitSize StereoPhotoGenerator::OrbitSizeForDistance(float distance) {
  // By distance, not by the target's world z: a world z means nothing about how far away the
  // target is once the phone has turned away from the world's +Z.
  const float t = math::Clamp01(distance / _maximumDistance);
  // Both sizes follow the same t. At 2 m it is 0.5, which the smooth step leaves at 0.5, so the
  // lean is 0.125 m and the radius about 26 mm. From 4 m on, the clamp holds both at their
  // maximum.
  return {SmoothBetween(_cachedCameraLeaningTargetPercetangeMin,
                        _cachedCameraLeaningTargetPercetangeMax, t),
          SmoothBetween(_cameraRotationRadiusMin, _cameraRotationRadiusMax, t)};
}

std::optional<Vec3> StereoPhotoGenerator::PerpendicularAxis(const Vec3& d) {
  // Two components are set to 1 and the third is solved so that the dot product is zero: d =
  // (0,0.6,0.8) gives (1,1,-0.75), and 0.6 - 0.6 = 0. The divisor is the component just tested
  // against _epsilon, so it is not zero, and the two ones keep the result long enough to
  // normalise.
  if (std::abs(d.z) > _epsilon) return Vec3(1.0f, 1.0f, (d.x + d.y) / -d.z);
  if (std::abs(d.x) > _epsilon) return Vec3((d.y + d.z) / -d.x, 1.0f, 1.0f);
  if (std::abs(d.y) > _epsilon) return Vec3(1.0f, (d.x + d.z) / -d.y, 1.0f);
  return std::nullopt;
}

Vec3 StereoPhotoGenerator::OrbitOffset(const Vec3& axisA, const Vec3& axisB, float radius,
                                       double seconds) {
  // At 5 radians per second one circle takes about 1.26 s. The angle stays in double because the
  // caller passes the time since startup, and a float would lose the fine steps as that grows.
  // With perpendicular unit axes the offset has exactly the length of the radius.
  const double angle = _cameraRotationSpeed * seconds;
  return radius * (axisA * static_cast<float>(std::cos(angle)) +
                   axisB * static_cast<float>(std::sin(angle)));
}

void StereoPhotoGenerator::Start() {
  if (StereoPhotoCamera) StereoPhotoCamera->SetEnabled(false);
}

void StereoPhotoGenerator::InitializeMesh() {
  _mesh = DepthMeshGrid::Create(DepthSource::DepthWidth(), DepthSource::DepthHeight());
  // A failed Create leaves _initialized unset, so Update calls this again in the next frame.
  if (!_mesh) return;
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
  if (auto* renderer = GetComponent<MeshRenderer>())
    if (Material* material = renderer->GetMaterial()) {
      DepthMeshGrid::SetCreationProperties(*material);
      material->SetFloat("_TriangleConnectivityCutOff", _triangleConnectivityCutOff);
      // Preview keeps live depth; a capture in photo mode keeps its snapshot.
      if (_freezeMesh && _staticDepthTexture) material->SetTexture(kDepthTexture, _staticDepthTexture);
    }
  _initialized = true;
}

void StereoPhotoGenerator::CaptureStereoPhoto() {
  StartSequence(CaptureStereoPhotoCoroutine(), "CaptureStereoPhotoCoroutine");
}

void StereoPhotoGenerator::SetUiActive(bool active) {
  if (!active) {
    _hiddenUi.clear();
    // Just the objects that are active now are remembered, so restoring does not switch on one
    // that was already hidden.
    for (const char* name : kUiObjects)
      if (SceneObject* ui = GetEngine().Find(name); ui && ui->ActiveSelf()) {
        ui->SetActive(false);
        _hiddenUi.emplace_back(ui);
      }
    return;
  }
  for (const Ref<SceneObject>& ui : _hiddenUi)
    if (ui) ui->SetActive(true);
  // Emptying the list makes a further restore do nothing, which lets OnDestroy call this whether
  // or not a capture was running.
  _hiddenUi.clear();
}

Sequence StereoPhotoGenerator::CaptureStereoPhotoCoroutine() {
  SetUiActive(false);
  co_await NextFrame{};

  Camera* main = Camera::Main(GetEngine());
  if (!main || !StereoPhotoCamera || !DepthSource::Initialized()) {
    Log::Warning(std::string("StereoPhotoGenerator: cannot capture without ") +
                 (!main ? "a main camera" : !StereoPhotoCamera ? "a StereoPhotoCamera" : "depth"));
    SetUiActive(true);
    co_return;
  }
  _freezeMesh = true;
  _photoShown = false;  // the next frame step hands this capture's matrices to the material
  const Transform& view = main->GetTransform();
  _cachedCameraPosition = view.Position();
  if (const std::optional<Vec3> target = ScreenMiddleTarget(*main, GetEngine().GetInput().ScreenSize())) {
    _cachedTargetPosition = *target;
  } else {
    Log::Warning("StereoPhotoGenerator: no depth in view; orbiting a point 1 m ahead");
    _cachedTargetPosition = _cachedCameraPosition + view.Forward();
  }
  _cachedModeMatrix = DepthSource::LocalToWorldMatrix();
  _cachedModelViewMatrix = main->WorldToCameraMatrix() * _cachedModeMatrix;
  _cachedProjection = main->ProjectionMatrix();

  const Vec3 toTarget = _cachedTargetPosition - _cachedCameraPosition;
  const Vec3 direction = glm::normalize(toTarget);
  const OrbitSize size = OrbitSizeForDistance(glm::length(toTarget));
  _cameraRotationRadius = size.radius;
  _cachedCameraPosition += direction * size.lean;
  if (const std::optional<Vec3> axis = PerpendicularAxis(direction)) {
    _cachedCameraPlaneAxisA = glm::normalize(*axis);
    _cachedCameraPlaneAxisB = glm::normalize(glm::cross(_cachedCameraPlaneAxisA, direction));
  } else {
    Log::Error("Error: Camera is too close to the target object.");
  }

  _staticDepthTexture = DepthSource::GetDepthTextureSnapshot(nullptr);
  auto* renderer = GetComponent<MeshRenderer>();
  Material* material = renderer ? renderer->GetMaterial() : nullptr;
  if (material) material->SetTexture(kDepthTexture, _staticDepthTexture);
  CopyCameraImage();
  if (material && _staticColorTexture) material->SetTexture(kCameraTexture, _staticColorTexture);

  StereoPhotoCamera->SetEnabled(true);
  StereoPhotoCamera->SetProjectionMatrix(_cachedProjection);
  _cachedCameraUp = view.Up();
  StereoPhotoCamera->GetTransform().SetPositionAndRotation(_cachedCameraPosition, view.Rotation());
  SetUiActive(true);
}

void StereoPhotoGenerator::CopyCameraImage() {
  auto* device = GetEngine().Service<IRenderDevice>();
  // The cast gives null both when the global texture is absent and when it is not a render
  // texture, so one test covers both, as well as a missing device.
  auto* image = device ? dynamic_cast<RenderTexture*>(device->Globals().GetTexture(
                             PropertyToId(kDemoCameraImage)))
                       : nullptr;
  if (!image) {
    Log::Warning(
        "StereoPhotoGenerator: no camera image from the demo background renderer; the photo has "
        "no colour");
    return;
  }
  const int width = image->Width(), height = image->Height();
  // The texture is replaced just when the image size differs; otherwise the new pixels overwrite
  // the old ones in place.
  if (!_staticColorTexture || _staticColorTexture->Width() != width ||
      _staticColorTexture->Height() != height) {
    _staticColorTexture = std::make_shared<Texture2D>(width, height, TextureFormat::RGBA8, false);
    _staticColorTexture->SetName("StereoPhotoColor");
    _staticColorTexture->SetFilter(FilterMode::Point);
    _staticColorTexture->Apply();
  }
  // Read from the camera image, then give the frame back the target it had.
  RenderTexture* previous = device->ActiveRenderTarget();
  device->SetActiveRenderTarget(image);
  device->ReadPixels(*_staticColorTexture, RectI{0, 0, width, height}, 0, 0);
  device->SetActiveRenderTarget(previous);
  _staticColorTexture->Apply();
}

void StereoPhotoGenerator::ShowPhoto() {
  auto* renderer = GetComponent<MeshRenderer>();
  if (!renderer) return;
  if (Material* material = renderer->GetMaterial()) {
    // The capture's own matrices, so that a second capture never draws with the first one's.
    material->SetMatrix(DepthMeshGrid::_vertexModelTransformPropertyName, _cachedModeMatrix);
    // The cached product is view times model, so multiplying by the inverse model matrix leaves
    // the view matrix of the capture.
    material->SetMatrix(kCameraViewMatrix, _cachedModelViewMatrix * glm::inverse(_cachedModeMatrix));
    // A starting value: with a StereoPhotoCamera set, MoveOrbitCamera overwrites it later in the
    // same Update.
    material->SetMatrix(kTextureProjectionMatrix, _cachedProjection);
  }
  renderer->SetEnabled(true);
  _photoShown = true;
}

void StereoPhotoGenerator::MoveOrbitCamera() {
  if (!StereoPhotoCamera) return;
  const double t = GetEngine().GetTime().RealtimeSinceStartup();
  Transform& orbit = StereoPhotoCamera->GetTransform();
  orbit.SetPosition(_cachedCameraPosition + OrbitOffset(_cachedCameraPlaneAxisA,
                                                        _cachedCameraPlaneAxisB,
                                                        _cameraRotationRadius, t));
  orbit.LookAt(_cachedTargetPosition, _cachedCameraUp);
  // Read after the position and LookAt are set, so that the matrix belongs to this frame's orbit
  // pose.
  const Mat4 v = StereoPhotoCamera->WorldToCameraMatrix();
  const Mat4 p = StereoPhotoCamera->ProjectionMatrix();
  // With C the capture's view and M the model matrix, this is p * C * M * inverse(v * M), which
  // reduces to p * C * inverse(v). It takes a point from the orbit camera's view space back to the
  // world and then into the capture's clip space, so each surface point gets the colour the phone
  // saw there. If the orbit camera stood exactly at the capture pose, it would reduce to p.
  if (auto* renderer = GetComponent<MeshRenderer>())
    if (Material* material = renderer->GetMaterial())
      material->SetMatrix(kTextureProjectionMatrix,
                          p * _cachedModelViewMatrix * glm::inverse(v * _cachedModeMatrix));
}

void StereoPhotoGenerator::Update() {
  auto* renderer = GetComponent<MeshRenderer>();
  // Has to precede the Enabled test below: ShowPhoto turns the renderer on, so the orbit camera is
  // already placed in the photo's first frame.
  if (_freezeMesh && !_photoShown) ShowPhoto();
  if (!_freezeMesh && renderer && renderer->Enabled()) renderer->SetEnabled(false);

  if (DepthSource::Initialized()) {
    // A depth image of another size (a played-back recording) needs a new grid, except while a
    // photo made with the old size is on show.
    const bool resized = _mesh && (_mesh->VertexCount() !=
                                   DepthSource::DepthWidth() * DepthSource::DepthHeight());
    if (!_initialized || (resized && !_freezeMesh)) InitializeMesh();
  }
  if (!renderer || !renderer->Enabled()) return;
  MoveOrbitCamera();
}

void StereoPhotoGenerator::UnfreezeToPreviewMode() {
  // The renderer is not switched off here; the next Update does that once it sees the cleared
  // flag.
  _freezeMesh = false;
  if (auto* renderer = GetComponent<MeshRenderer>())
    if (Material* material = renderer->GetMaterial())
      material->SetTexture(kDepthTexture, DepthSource::DepthTexture());
  // Released after the material has been given the live depth texture, so that the material is not
  // left with the snapshot.
  _staticDepthTexture.reset();
  Transform& transform = GetTransform();
  transform.SetLocalPosition(Vec3(0.0f));
  transform.SetLocalRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
  transform.SetLocalScale(Vec3(1.0f));
  if (StereoPhotoCamera) StereoPhotoCamera->SetEnabled(false);
}

void StereoPhotoGenerator::OnDestroy() {
  // A capture cut short between hiding the UI and showing the photo must not leave the UI hidden.
  SetUiActive(true);
  _staticDepthTexture.reset();
}

KELVARON_REGISTER_CLASS(StereoPhotoGenerator, [](auto& c) {
  c.Field("DemoRenderer", &StereoPhotoGenerator::DemoRenderer);
  c.Field("StereoPhotoCamera", &StereoPhotoGenerator::StereoPhotoCamera);
  c.Method("CaptureStereoPhoto", &StereoPhotoGenerator::CaptureStereoPhoto);
  c.Method("UnfreezeToPreviewMode", &StereoPhotoGenerator::UnfreezeToPreviewMode);
})

}  // namespace kelvaron
