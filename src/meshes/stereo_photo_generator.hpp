#pragma once
// The stereo photo: on request it freezes the current camera image and depth as a textured depth
// mesh (the depth-mesh grid of depth_mesh_grid.hpp) and shows it through StereoPhotoCamera, which
// orbits in a small circle about a point just in front of the capture viewpoint, so that the still
// photo wobbles with parallax. UnfreezeToPreviewMode returns to the live view.
//
// Hooks: on start (the photo camera off), every frame (the grid once the hub has depth; in photo
// mode the renderer on and the orbit). The capture hides "Carousel UI", "InfoCanvas" and "Canvas"
// for one frame so that they stay out of the photo, and shows them again afterwards, also when the
// component goes away mid-capture.
//
// Sizes follow the target's distance from the camera: the lean of the orbit centre towards the
// target and the orbit radius grow from near to _maximumDistance. A screen centre without depth
// takes a target _maximumDistance / 2 ahead. The camera image is read from the demo background
// renderer's screen-sized copy ("_DemoBackgroundCameraImage"); without it the photo keeps the last
// colours (or none), with a warning. The active render target is restored after the read.
#include <memory>
#include <string>
#include <vector>

#include "core/math.hpp"
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class Mesh;
class Renderer;
class SceneObject;
class Texture2D;

class StereoPhotoGenerator : public Component {
 public:
  Ref<Renderer> DemoRenderer;
  Ref<Camera> StereoPhotoCamera;

  static constexpr float _triangleConnectivityCutOff = 0.5f;
  static constexpr float _epsilon = 0.000001f;
  static constexpr float _maximumDistance = 4.0f;
  static constexpr float _cameraRotationRadiusMin = 0.0017f;
  static constexpr float _cameraRotationRadiusMax = 0.05f;
  static constexpr float _cameraRotationSpeed = 5.0f;
  static constexpr float _cachedCameraLeaningTargetPercetangeMin = 0.05f;
  static constexpr float _cachedCameraLeaningTargetPercetangeMax = 0.2f;

  void CaptureStereoPhoto();
  void UnfreezeToPreviewMode();
  Sequence CaptureStereoPhotoCoroutine();
  static std::vector<std::int32_t> GenerateTriangles(int width, int height);
  void InitializeMesh();

  // The lean (metres) and orbit radius for a target this far from the camera.
  static Vec2 LeanAndRadius(float distance);
  // Unit axes of the plane perpendicular to `direction`; false (axes untouched) for a zero one.
  static bool OrbitPlane(Vec3 direction, Vec3& axisA, Vec3& axisB);

  bool Frozen() const { return _freezeMesh; }
  Vec3 TargetPosition() const { return _cachedTargetPosition; }
  Vec3 OrbitCentre() const { return _cachedCameraPosition; }
  float OrbitRadius() const { return _cameraRotationRadius; }
  const std::shared_ptr<Texture2D>& ColorTexture() const { return _staticColorTexture; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SetHiddenUi(bool hidden);
  void CaptureColours();
  void SetCaptureMatrices();

  std::shared_ptr<Mesh> _mesh;
  bool _freezeMesh = false;
  bool _initialized = false;
  std::shared_ptr<Texture2D> _staticDepthTexture;
  std::shared_ptr<Texture2D> _staticColorTexture;
  Vec3 _cachedCameraPosition{0.0f};
  Vec3 _cachedCameraUp{0, 1, 0};
  Vec3 _cachedTargetPosition{0, 0, 1};
  Vec3 _cachedCameraPlaneAxisA{1, 0, 0};
  Vec3 _cachedCameraPlaneAxisB{0, 1, 0};
  Mat4 _cachedModelViewMatrix{1.0f};
  Mat4 _cachedModeMatrix{1.0f};
  float _cameraRotationRadius = 0.05f;
  std::vector<Ref<SceneObject>> _hiddenUi;
  Ref<Renderer> _addedRenderer;
};

}  // namespace kelvaron
