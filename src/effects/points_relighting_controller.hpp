#pragma once
// Up to three coloured point lights that hover and wobble around a focus point on a real surface
// and relight the camera image. The focus follows the screen centre (mode 0) or the user's touch
// (mode 1); modes 2 and 3 show the plain colour image and the depth map. Every frame the lights'
// screen positions (x, y as fractions of the screen, z metres in front of the camera), colours
// and intensities go to RelitMaterial, whose shader lights each pixel by its real depth; the
// scene draws that material (as a camera image effect).
//
// Hooks: start, every frame. Lights beyond the third are left out, with one warning. A light
// object without a Light component counts as a black light. Where depth has no value under a
// point the focus stays put. Without a focus transform in the scene the controller makes its own.
//
// Sized by the view: nearer than kAuthoredDistanceM the lights' offset above the focus, their
// wobble and their radius shrink with the focus's distance. On screens shorter than the phone's
// upright one (a landscape recording) the ignored band at the bottom keeps its share of the height.
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Material;
class SceneObject;
class Transform;

class PointsRelightingController : public Component {
 public:
  enum class RelightingMode {
    LightsFollowScreenCenter = 0,
    LightsAnchoredByTouch = 1,
    ColorImage = 2,
    DepthMap = 3,
  };

  std::vector<Ref<SceneObject>> PointLights;
  std::shared_ptr<Material> RelitMaterial;
  Ref<SceneObject> FocusPoint;  // the object whose position is the focus

  static constexpr int _maxNumPointlights = 3;
  static const char* const _aspectRatioPropertyName;    // "_AspectRatio"
  static const char* const _touchPositionPropertyName;  // "_TouchPosition"
  static const Vec3 _lightOffset;                       // (0, 0.4, 0)
  static constexpr float kTouchFloorPixels = 350;       // touches at or below are ignored
  static constexpr float kTallScreenPixels = 1170;      // the screen height the floor is for
  // The distance at which the lights keep their offset, wobble and radius; nearer, they shrink
  // with it, down to kMinScale.
  static constexpr float kAuthoredDistanceM = 2.0f;
  static constexpr float kMinScale = 0.25f;

  void SwitchMode();
  void ChangeRelightingIntensity(float value);
  void SetColorDepthModeEnabled(bool enabled) { _enableColorDepthMode = enabled; }

  RelightingMode Mode() const { return _renderMode; }
  float GlobalDarkness() const { return _globalDarkness; }
  const Vec4* PointlightPositions() const { return _pointlightPositions; }
  const Vec4* PointlightColors() const { return _pointlightColors; }
  const float* PointlightIntensities() const { return _pointlightIntensities; }
  Vec3 ScreenAnchorPosition() const { return _screenAnchorPosition; }
  // The point a light's projection was taken from this frame (its object position plus wobble).
  static Vec3 Wobble(int light, float t);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void UpdateShader();
  void UpdateTouch();
  bool MoveFocusToScreenPixel(int x, int y);

  Vec4 _pointlightPositions[_maxNumPointlights] = {};
  float _pointlightIntensities[_maxNumPointlights] = {};
  Vec4 _pointlightColors[_maxNumPointlights] = {};
  Vec3 _screenAnchorPosition{0.5f, 0.5f, 1.0f};
  float _globalDarkness = 0.9f;
  bool _enableColorDepthMode = true;
  RelightingMode _renderMode = RelightingMode::LightsFollowScreenCenter;
  bool _warnedTooManyLights = false;
  Ref<SceneObject> _ownFocusObject;
  float _lightRadius = -1;  // the material's own "_LightRadius", read once
};

}  // namespace kelvaron
