#pragma once
// The laser demo's beam. Shoot() fires a beam from 10 cm below the main camera towards the real
// surface at the centre of the view; its head then travels at LaserVelocity, and wherever it
// passes behind the real surface of the depth map it bounces off it, with a normal estimated from
// the depth around that point, leaving a small marker there. The beam pauses while its head is
// off screen (which includes behind the camera) and shows PopupMessage until the head's next
// step is back in view.
//
// Owns: a line renderer on its own object (added on start) and the markers of the current beam,
// children of its object. Hooks: start, every frame. Reads depth only through the depth hub.
//
// The head marches through each frame's travel in short sub-steps, so that a long frame does not
// jump over a thin object, and a bounce happens where the head crossed the surface, not where a
// sub-step happened to end. A head that passes behind a nearer object (far behind the depth at
// and it jumped nearer) goes on hidden instead of bouncing off the object's silhouette, and
// the blended depth of a silhouette is no surface to bounce off. The beam starts below
// the view; it counts as leaving the screen only once its head has been on it. Missing input:
// - no depth at the aim point: the beam does not fire (back to inactive the next frame);
// - no depth where the head is: nothing is known to be there, and the head goes on;
// - depth but no usable normal (too few neighbours agree): the beam bounces back towards the
//   camera rather than passing through the surface;
// - no main camera: nothing happens, with a warning on the first frame that needs one.
// The beam ends (inactive, line and markers gone) when it has travelled MaxLengthM or lived
// MaxLifetimeS, or after MaxBounces bounces, so a beam never grows without limit.
//
// The line keeps one point per corner (start, bounces) plus the head, which moves each frame:
// its length is bounded by the number of bounces, not by the frames of the flight.
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "shared/laser_beam_state.hpp"

namespace kelvaron {

class Camera;
class HelpBalloonController;
class LineRenderer;
class Material;
class Mesh;
class SceneObject;

class LaserBeam : public Component, public LaserBeamState {
 public:
  enum class LaserState { Inactive = 0, Fire = 1, Update = 2, OutOfScreen = 3 };

  // Settings.
  std::shared_ptr<Material> LaserBeamMaterial;
  std::shared_ptr<Material> LaserSpotMaterial;
  float LaserVelocity = 0.75f;  // metres per second
  Ref<HelpBalloonController> PopupMessage;
  float MaxLengthM = 15.0f;     // travel of the head before the beam ends
  float MaxLifetimeS = 30.0f;   // seconds from firing (pauses off screen included)
  int MaxBounces = 48;

  // Requests a new beam; one in flight is discarded and restarted.
  void Shoot();
  // Requests inactive and hides the help balloon at once.
  void Reset();
  bool HasLaserBeenTriggered() const override { return _currentState != LaserState::Inactive; }

  // normalised(normal + 0.5 * mirror reflection): leans towards the normal, so the beam always
  // leaves the surface it hit, even when the normal estimate is rough.
  static Vec3 Reflect(const Vec3& direction, const Vec3& normal);
  // The unit normal (main camera space: x right, y up, z forward, facing the camera) of the real
  // surface at a screen UV, from the mean depth gradients along the axes of a 9 x 9 window of
  // depth pixels (neighbours more than 20 % off the centre's depth left out; of the two sides of
  // the centre the flatter, so that a silhouette beside it does not tilt it) and the rays of the
  // depth camera; (-inf, -inf, -inf) where the centre has no depth or no neighbour agrees with it. A
  // gradient with no neighbour on its axis counts as flat.
  static Vec3 ComputeNormalMapFromDepthWeightedMeanGradient(Vec2 screenUV);
  // Screen pixels to screen UV (divided by the screen size).
  Vec2 ScreenPointToViewCoordinate(Vec2 screenPosition) const;
  // One bounce marker at a world point, its up axis along the world normal.
  void VisualizeNormalVector(const Vec3& hitPosition, const Vec3& normal);

  // State, for the shell and tests.
  LaserState CurrentState() const { return _currentState; }
  const Vec3& HeadPosition() const { return _laserPosition; }
  const Vec3& Direction() const { return _laserDirection; }
  const Vec3& StartPosition() const { return _startPosition; }
  float TravelledM() const { return _travelledM; }
  std::vector<SceneObject*> Markers() const;
  LineRenderer* Line() const { return _laserRenderer.Get(); }

  // Hooks.
  void Start() override;
  void Update() override;

 private:
  static constexpr int _windowRadiusPixels = 4;
  static constexpr float _outlierDepthRatio = 0.2f;
  static constexpr float _laserHitQuadScale = 0.07f;
  // Longest sub-step of the march; shorter than the thinnest thing the beam should not miss.
  static constexpr float _marchStepM = 0.02f;
  // Bisection rounds that put a bounce on the surface (a 2 cm step to 1.3 mm).
  static constexpr int _crossingRefinements = 4;
  static constexpr int _maxBouncesPerFrame = 4;
  // How far behind the surface the refined crossing may lie; farther, the head passed behind a
  // nearer object rather than into a surface.
  static constexpr float _surfaceToleranceM = 0.02f;
  // A neighbouring depth pixel this fraction off marks a silhouette.
  static constexpr float _edgeJumpRatio = 0.1f;
  const Vec3 _laserOffset{0.0f, -0.1f, 0.0f};

  // Where a world point is on the screen; `onScreen` is false off the screen's edges and for
  // points at or behind the camera (whose projection is mirrored back onto the screen).
  struct ScreenHit {
    Vec3 screen{0.0f};  // pixels and forward distance
    bool onScreen = false;
  };
  ScreenHit Project(const Camera& camera, const Vec3& world) const;
  // The real surface's depth (metres) at a projected point; 0 where the depth map has none.
  static float SurfaceDepthAt(const Vec2& screenUV);
  bool Behind(const Camera& camera, const Vec3& world) const;
  // Whether the depth pixel at a screen UV lies on a silhouette: a neighbour has no depth or one
  // more than _edgeJumpRatio off. Smoothed depth blends the near and far sides there, so its
  // pixels lie on neither surface.
  static bool OnDepthEdge(const Vec2& screenUV);

  void Enter(LaserState state, LaserState leaving);
  void ResetBeam();
  void OnFireStateEnter();
  void OnFireStateUpdate();
  void OnUpdateStateEnter();
  void OnUpdateStateUpdate();
  void OnOutOfScreenStateEnter(LaserState leaving);
  void OnOutOfScreenStateUpdate();
  // Moves the head `distance` along the beam, bouncing where it crosses the real surface; stops
  // early when the head leaves the screen.
  void March(const Camera& camera, float distance);
  // Bounces where the head crossed the surface between two points; false (no bounce) where what
  // it went behind is no surface.
  bool Bounce(const Camera& camera, const Vec3& inFront, const Vec3& behind);
  Vec3 WorldNormalAt(const Camera& camera, const Vec3& hit) const;
  void ShowBalloon(bool show);
  void UpdateLineHead();
  Camera* MainCamera();

  Vec3 _startPosition{0.0f};
  Vec3 _laserDirection{0.0f};
  Vec3 _laserPosition{0.0f};
  Ref<LineRenderer> _laserRenderer;
  // The bounce markers of the current beam (the name is the interface's).
  std::vector<Ref<SceneObject>> _normalDebuggers;
  LaserState _currentState = LaserState::Inactive;
  LaserState _nextState = LaserState::Inactive;
  float _travelledM = 0.0f;
  float _ageS = 0.0f;
  int _bounces = 0;
  bool _enteredView = false;  // the head has been on screen since the beam fired
  bool _headInFront = true;   // at the last sample, the head was in front of the surface
  bool _warnedNoCamera = false;
  std::shared_ptr<Mesh> _markerMesh;
};

}  // namespace kelvaron
