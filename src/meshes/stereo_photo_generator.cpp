#include "meshes/stereo_photo_generator.hpp"

#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/background/background_renderer_lookup.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/scene_object.hpp"
#include "meshes/depth_mesh_grid.hpp"
#include "meshes/grid_triangulation.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {
namespace {

const char* const kHiddenUi[] = {"Carousel UI", "InfoCanvas", "Canvas"};

bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Smooth(float a, float b, float t) {
  return a + (b - a) * (3 * t * t - 2 * t * t * t);
}

}  // namespace

std::vector<std::int32_t> StereoPhotoGenerator::GenerateTriangles(int width, int height) {
  return GenerateGridTriangles(width, height);
}

Vec2 StereoPhotoGenerator::LeanAndRadius(float distance) {
  const float t = math::Clamp01(distance / _maximumDistance);
  return Vec2(Smooth(_cachedCameraLeaningTargetPercetangeMin,
                     _cachedCameraLeaningTargetPercetangeMax, t),
              Smooth(_cameraRotationRadiusMin, _cameraRotationRadiusMax, t));
}

bool StereoPhotoGenerator::OrbitPlane(Vec3 d, Vec3& axisA, Vec3& axisB) {
  Vec3 a;
  if (std::abs(d.z) > _epsilon) a = Vec3(1, 1, (d.x + d.y) / -d.z);
  else if (std::abs(d.x) > _epsilon) a = Vec3((d.y + d.z) / -d.x, 1, 1);
  else if (std::abs(d.y) > _epsilon) a = Vec3(1, (d.x + d.z) / -d.y, 1);
  else return false;
  axisA = glm::normalize(a);
  axisB = glm::normalize(glm::cross(axisA, d));
  return true;
}

void StereoPhotoGenerator::Start() {
  if (StereoPhotoCamera) StereoPhotoCamera->SetEnabled(false);
  if (!DemoRenderer) DemoRenderer = FindBackgroundRenderer(GetEngine(), kDemoBackgroundRendererClass);
  Camera* main = Camera::Main(GetEngine());
  if (DemoRenderer || !main) return;
  // The AR camera has only the plain background renderer: the demo variant, which keeps the
  // screen-sized camera image, joins it while this component lives.
  auto created = std::dynamic_pointer_cast<Component>(
      ClassRegistry::Get().Create(kDemoBackgroundRendererClass));
  if (!created) return;
  DemoRenderer = dynamic_cast<Renderer*>(main->GetObject().AddComponent(created));
  _addedRenderer = DemoRenderer;
}

void StereoPhotoGenerator::InitializeMesh() {
  _mesh = DepthMeshGrid::Create(DepthSource::DepthWidth(), DepthSource::DepthHeight());
  if (!_mesh) return;
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
  if (auto* renderer = GetComponent<Renderer>())
    if (Material* material = renderer->GetMaterial()) DepthMeshGrid::SetCreationProperties(*material);
  _initialized = true;
}

void StereoPhotoGenerator::SetCaptureMatrices() {
  auto* renderer = GetComponent<Renderer>();
  Camera* main = Camera::Main(GetEngine());
  Material* material = renderer ? renderer->GetMaterial() : nullptr;
  if (!material || !main) return;
  material->SetMatrix(DepthMeshGrid::_vertexModelTransformPropertyName,
                      DepthSource::LocalToWorldMatrix());
  material->SetMatrix("_CameraViewMatrix", main->WorldToCameraMatrix());
  material->SetMatrix("_TextureProjectionMatrix", main->ProjectionMatrix());
}

void StereoPhotoGenerator::Update() {
  auto* renderer = GetComponent<Renderer>();
  if (renderer) {
    if (_freezeMesh && !renderer->Enabled()) renderer->SetEnabled(true);
    else if (!_freezeMesh && renderer->Enabled()) renderer->SetEnabled(false);
  }
  if (!_initialized && DepthSource::Initialized()) InitializeMesh();
  if (!renderer || !renderer->Enabled() || !StereoPhotoCamera) return;
  const float t = static_cast<float>(GetEngine().GetTime().RealtimeSinceStartup());
  Transform& orbit = StereoPhotoCamera->GetTransform();
  orbit.SetPosition(_cachedCameraPosition +
                    _cameraRotationRadius * (_cachedCameraPlaneAxisA * std::cos(_cameraRotationSpeed * t) +
                                             _cachedCameraPlaneAxisB * std::sin(_cameraRotationSpeed * t)));
  orbit.LookAt(_cachedTargetPosition, _cachedCameraUp);
  const Mat4 v = StereoPhotoCamera->WorldToCameraMatrix();
  const Mat4 p = StereoPhotoCamera->ProjectionMatrix();
  if (Material* material = renderer->GetMaterial())
    material->SetMatrix("_TextureProjectionMatrix",
                        p * _cachedModelViewMatrix * glm::inverse(v * _cachedModeMatrix));
}

void StereoPhotoGenerator::CaptureStereoPhoto() {
  StartSequence(CaptureStereoPhotoCoroutine(), "CaptureStereoPhotoCoroutine");
}

void StereoPhotoGenerator::SetHiddenUi(bool hidden) {
  if (hidden) {
    for (const char* name : kHiddenUi)
      if (SceneObject* object = GetEngine().Find(name)) {
        object->SetActive(false);
        _hiddenUi.push_back(object);
      }
    return;
  }
  for (const Ref<SceneObject>& object : _hiddenUi)
    if (object) object->SetActive(true);
  _hiddenUi.clear();
}

Sequence StereoPhotoGenerator::CaptureStereoPhotoCoroutine() {
  SetHiddenUi(true);
  co_await NextFrame{};
  Camera* main = Camera::Main(GetEngine());
  if (!main || !DepthSource::Initialized()) {
    SetHiddenUi(false);
    co_return;
  }
  _freezeMesh = true;
  const Transform& view = main->GetTransform();
  _cachedCameraPosition = view.Position();
  const Input& input = GetEngine().GetInput();
  _cachedTargetPosition = DepthSource::GetVertexInWorldSpaceFromScreenXY(
      input.ScreenWidth() / 2, input.ScreenHeight() / 2, &DepthSource::DepthArray());
  // Without depth at the centre the target would not be a point; look ahead instead.
  if (!Finite(_cachedTargetPosition))
    _cachedTargetPosition = _cachedCameraPosition + view.Forward() * (_maximumDistance * 0.5f);
  _cachedModelViewMatrix = main->WorldToCameraMatrix() * DepthSource::LocalToWorldMatrix();
  _cachedModeMatrix = DepthSource::LocalToWorldMatrix();
  const Vec3 d = math::Normalized(_cachedTargetPosition - _cachedCameraPosition);
  // Sized by how far the target is from the camera.
  const Vec2 sizes = LeanAndRadius(glm::distance(_cachedTargetPosition, _cachedCameraPosition));
  _cameraRotationRadius = sizes.y;
  _cachedCameraPosition += d * sizes.x;
  if (!OrbitPlane(d, _cachedCameraPlaneAxisA, _cachedCameraPlaneAxisB))
    Log::Error("Error: Camera is too close to the target object.");

  auto* renderer = GetComponent<Renderer>();
  Material* material = renderer ? renderer->GetMaterial() : nullptr;
  _staticDepthTexture = DepthSource::GetDepthTextureSnapshot(nullptr);
  if (material) material->SetTexture("_CurrentDepthTexture", _staticDepthTexture);
  CaptureColours();
  // Every capture sets the matrices again, also when the photo is already showing.
  SetCaptureMatrices();
  if (StereoPhotoCamera) {
    StereoPhotoCamera->SetEnabled(true);
    StereoPhotoCamera->SetProjectionMatrix(main->ProjectionMatrix());
    _cachedCameraUp = view.Up();
    StereoPhotoCamera->GetTransform().SetPositionAndRotation(_cachedCameraPosition, view.Rotation());
  }
  SetHiddenUi(false);
}

void StereoPhotoGenerator::CaptureColours() {
  auto* device = GetEngine().Service<IRenderDevice>();
  auto* image = device ? dynamic_cast<RenderTexture*>(
                             device->Globals().GetTexture(PropertyToId(kDemoBackgroundCameraImageProperty)))
                       : nullptr;
  if (!image) {
    Log::Warning("StereoPhotoGenerator: no camera image to capture (\"" + kDemoBackgroundCameraImageProperty +
                 "\" is not set)");
    return;
  }
  const Input& input = GetEngine().GetInput();
  const int w = std::min(input.ScreenWidth(), image->Width());
  const int h = std::min(input.ScreenHeight(), image->Height());
  if (!_staticColorTexture || _staticColorTexture->Width() != w || _staticColorTexture->Height() != h) {
    _staticColorTexture = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA8, false);
    _staticColorTexture->SetFilter(FilterMode::Point);
  }
  RenderTexture* previous = device->ActiveRenderTarget();
  device->SetActiveRenderTarget(image);
  device->ReadPixels(*_staticColorTexture, RectI{0, 0, w, h}, 0, 0);
  device->SetActiveRenderTarget(previous);
  _staticColorTexture->Apply();
  if (auto* renderer = GetComponent<Renderer>())
    if (Material* material = renderer->GetMaterial())
      material->SetTexture("_MainTex", _staticColorTexture);
}

void StereoPhotoGenerator::UnfreezeToPreviewMode() {
  _freezeMesh = false;
  if (auto* renderer = GetComponent<Renderer>())
    if (Material* material = renderer->GetMaterial())
      material->SetTexture("_CurrentDepthTexture", DepthSource::DepthTexture());
  _staticDepthTexture.reset();
  Transform& transform = GetTransform();
  transform.SetLocalPosition(Vec3(0.0f));
  transform.SetLocalRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
  transform.SetLocalScale(Vec3(1.0f));
  if (StereoPhotoCamera) StereoPhotoCamera->SetEnabled(false);
}

void StereoPhotoGenerator::OnDestroy() {
  SetHiddenUi(false);
  if (_addedRenderer) GetEngine().Destroy(_addedRenderer.Get());
}

KELVARON_REGISTER_CLASS(StereoPhotoGenerator, [](auto& c) {
  c.Field("DemoRenderer", &StereoPhotoGenerator::DemoRenderer);
  c.Field("StereoPhotoCamera", &StereoPhotoGenerator::StereoPhotoCamera);
  c.Method("CaptureStereoPhoto", &StereoPhotoGenerator::CaptureStereoPhoto);
  c.Method("UnfreezeToPreviewMode", &StereoPhotoGenerator::UnfreezeToPreviewMode);
})

}  // namespace kelvaron
