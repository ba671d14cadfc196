#pragma once
// The depth pulse: a band of light that sweeps through the real scene by depth. The object's mesh
// filter gets a grid of one vertex per depth pixel (the depth-mesh grid), and its renderer's own
// material places the vertices by the live depth image and lights those near the pulse depth
// ("Kelvaron/DepthPulse"). A sweep is a timed sequence that moves the pulse depth to a target over a
// duration and hides the renderer when it ends.
//
// It owns the grid and the depth texture, which the AR runtime refills every frame (it stays a 2 x 2
// placeholder until depth is available; the grid waits for real depth). Hooks: start and frame.
// The grid follows the depth image's size, so a played-back recording of another size gets a new
// one. Without a renderer, a material or an AR session it does nothing; a sweep of zero duration
// jumps to its target. `ShadowReceiver`, when set, shows shadows only within the pulse depth.
#include <memory>

#include "core/math.hpp"
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/ref.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron {

class Material;
class Mesh;
class ShadowReceiverMesh;
class Texture2D;

class DepthPulseEffect : public Component {
 public:
  static constexpr int _defaultTextureSize = 2;
  static constexpr float _maximumPulseDepth = 7.0f;
  static constexpr float _startFadingDepth = 6.0f;
  static constexpr float _pulseDurationS = 5.0f;
  static constexpr float _pulseWidthM = 0.4f;
  static constexpr Vec3 _defaultMeshOffset{-100.0f, -100.0f, -100.0f};

  // Settings.
  float StartFadingDepth = _startFadingDepth;
  float MaximumPulseDepth = _maximumPulseDepth;
  float PulseDurationS = _pulseDurationS;
  float PulseWidthM = _pulseWidthM;
  Ref<ShadowReceiverMesh> ShadowReceiver;

  // Bound to controls: sweep out to MaximumPulseDepth, or back to the camera.
  void StartPulseToHorizon();
  void StartPulseToCamera();
  Sequence AnimateValue(float targetValue, float animationTime);
  static std::vector<std::int32_t> GenerateTriangles(int width, int height);

  void Start() override;
  void Update() override;

  float PulseDepth() const { return _pulseDepth; }
  bool Initialized() const { return _initialized; }
  const std::shared_ptr<Mesh>& GridMesh() const { return _mesh; }
  const std::shared_ptr<Texture2D>& DepthTexture() const { return _depthTexture; }
  // The rotation of depth camera space into the camera's view for a screen orientation.
  static Mat4 ScreenRotationFor(ScreenOrientation orientation, const Mat4& previous);

 private:
  void StartSweep(float target);
  void InitializeMesh();
  void UpdateScreenOrientation();

  std::shared_ptr<Mesh> _mesh;
  CameraIntrinsics _intrinsics;
  Vec2 _intrinsicsScale{1.0f};
  std::shared_ptr<Texture2D> _depthTexture;
  bool _initialized = false;
  Material* _material = nullptr;
  float _pulseDepth = 0.0f;
  SequenceHandle _currentSequence;
  Mat4 _screenRotation{1.0f};
};

}  // namespace kelvaron
