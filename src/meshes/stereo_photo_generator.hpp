#pragma once
// The stereo photo: a capture freezes the current depth and camera image as a textured depth mesh
// (the depth-mesh grid of depth_mesh_grid.hpp, drawn with "Kelvaron/StereoPhoto"), and a second
// camera, `StereoPhotoCamera`, orbits in a small circle about a point just in front of where the
// phone was, looking at the point the screen centre showed, so the still photo wobbles with
// parallax.
//
// It owns the grid, the depth snapshot of the capture (freed on leaving photo mode or on destroy)
// and the screen-sized colour copy (made once, reused by every capture). It uses the start and
// frame hooks and a timed sequence for the capture, which hides "Carousel UI", "InfoCanvas" and
// "Canvas" for one frame so the copy of the camera image shows no UI.
//
// The camera image comes from the demo background renderer, which publishes it at screen size as
// the global texture "_DemoBackgroundCameraImage"; without it the capture warns and the photo has
// no colour. Without the depth hub initialised the grid waits. Without `StereoPhotoCamera` the
// capture warns and stays in preview. A screen centre without depth (a hole) aims the orbit at the
// depth found nearest around it, else at the view's median depth, on the centre's ray; only a view
// with no depth at all aims it at a point 1 m ahead of the camera (with a warning), never at a
// point that is not finite.
//
// Orbit size: the lean towards the target and the orbit radius grow smoothly with the distance
// from the camera to the target, from 0.05 m and 1.7 mm at the camera to 0.2 m and 5 cm at 4 m.
#include <memory>
#include <optional>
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
  // Settings.
  Ref<Renderer> DemoRenderer;      // the demo background renderer (publishes the camera image)
  Ref<Camera> StereoPhotoCamera;   // renders the photo from the orbit; off in preview

  static constexpr float _triangleConnectivityCutOff = 0.5f;
  static constexpr float _epsilon = 0.000001f;
  static constexpr float _maximumDistance = 4.0f;
  static constexpr float _cameraRotationRadiusMin = 0.0017f;
  static constexpr float _cameraRotationRadiusMax = 0.05f;
  static constexpr float _cameraRotationSpeed = 5.0f;
  static constexpr float _cachedCameraLeaningTargetPercetangeMin = 0.05f;
  static constexpr float _cachedCameraLeaningTargetPercetangeMax = 0.2f;

  // Bound to controls.
  void CaptureStereoPhoto();
  void UnfreezeToPreviewMode();

  static std::vector<std::int32_t> GenerateTriangles(int width, int height);
  void InitializeMesh();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The orbit's lean towards the target (metres) and radius for a target `distance` metres away.
  struct OrbitSize {
    float lean = 0;
    float radius = 0;
  };
  static OrbitSize OrbitSizeForDistance(float distance);
  // A vector perpendicular to `direction` (not normalised), by its first component larger than
  // _epsilon in the order z, x, y; none for a direction without one.
  static std::optional<Vec3> PerpendicularAxis(const Vec3& direction);
  // The orbit camera's offset from the orbit centre `seconds` into the orbit.
  static Vec3 OrbitOffset(const Vec3& axisA, const Vec3& axisB, float radius, double seconds);

  bool PhotoMode() const { return _freezeMesh; }
  bool Initialized() const { return _initialized; }
  const std::shared_ptr<Mesh>& GridMesh() const { return _mesh; }
  const std::shared_ptr<Texture2D>& DepthSnapshot() const { return _staticDepthTexture; }
  const std::shared_ptr<Texture2D>& ColorSnapshot() const { return _staticColorTexture; }
  Vec3 OrbitCentre() const { return _cachedCameraPosition; }
  Vec3 Target() const { return _cachedTargetPosition; }
  float OrbitRadius() const { return _cameraRotationRadius; }
  Vec3 OrbitAxisA() const { return _cachedCameraPlaneAxisA; }
  Vec3 OrbitAxisB() const { return _cachedCameraPlaneAxisB; }

 private:
  Sequence CaptureStereoPhotoCoroutine();
  void SetUiActive(bool active);
  void CopyCameraImage();
  void ShowPhoto();
  void MoveOrbitCamera();

  std::shared_ptr<Mesh> _mesh;
  bool _freezeMesh = false;
  bool _initialized = false;
  bool _photoShown = false;  // the renderer has this capture's matrices
  std::shared_ptr<Texture2D> _staticDepthTexture;
  std::shared_ptr<Texture2D> _staticColorTexture;
  Vec3 _cachedCameraPosition{0.0f};
  Vec3 _cachedCameraUp{0.0f, 1.0f, 0.0f};
  Vec3 _cachedTargetPosition{0.0f, 0.0f, 1.0f};
  Vec3 _cachedCameraPlaneAxisA{1.0f, 0.0f, 0.0f};
  Vec3 _cachedCameraPlaneAxisB{0.0f, 1.0f, 0.0f};
  Mat4 _cachedModelViewMatrix{1.0f};
  Mat4 _cachedModeMatrix{1.0f};
  Mat4 _cachedProjection{1.0f};
  float _cameraRotationRadius = 0.05f;
  std::vector<Ref<SceneObject>> _hiddenUi;  // deactivated by a capture in progress
};

}  // namespace kelvaron
