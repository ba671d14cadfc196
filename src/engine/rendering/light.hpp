#pragma once
// A light: directional (along its object's +Z), point or spot. Lit shaders receive the lights
// that reach what they draw (see the renderer's lighting properties).
//
// Shadows: directional and spot lights with Shadows other than None cast them (point lights do
// not). The renderer draws the shadow casters into a shadow map per light (the first two such
// lights of a camera): a directional light's map covers ShadowDistance metres in front of the
// camera, a spot light's its cone up to Range. Hard shadows take one sample of the map, soft ones
// filter a 5 x 5 neighbourhood (percentage-closer filtering). ShadowStrength 0..1 is how dark a
// full shadow is; the biases (metres, along the light and along the surface normal) keep surfaces
// from shadowing themselves.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
 public:
  LightType Type = LightType::Directional;
  Color LightColor = Color::White();
  float Intensity = 1.0f;
  float Range = 10.0f;      // metres, point and spot lights
  float SpotAngle = 30.0f;  // full cone angle, degrees
  LightShadows Shadows = LightShadows::None;
  float ShadowStrength = 1.0f;
  float ShadowBias = 0.02f;        // metres along the light
  float ShadowNormalBias = 0.02f;  // metres along the receiver's normal
  int ShadowResolution = 1024;     // texels along each side of the map
  float ShadowDistance = 6.0f;     // metres in front of the camera, directional lights
  int CullingMask = ~0;
};

}  // namespace kelvaron
