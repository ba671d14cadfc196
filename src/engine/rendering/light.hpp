#pragma once
// A light: directional (along its object's +Z), point or spot. Lit shaders receive the lights
// that reach what they draw (see the renderer's lighting properties).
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
  int CullingMask = ~0;
};

}  // namespace kelvaron
