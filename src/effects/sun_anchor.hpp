#pragma once
// The sun relighting materials' anchor: a world point projected by the main camera to pixels,
// with its distance in front of the camera normalised between the material's own
// "_NormalizedDepthMin" and "_NormalizedDepthMax" (0 when the two are equal).
#include "core/math.hpp"

namespace kelvaron {

class Camera;
class Material;

// (x pixels, y pixels, normalised depth 0..1).
Vec3 SunAnchorOnScreen(const Camera& camera, const Material& material, const Vec3& world);
// Sets "_LightAnchorPosition" (w = 0) and "_GlobalAlphaValue" on the material.
void SetSunProperties(Material& material, const Vec3& anchor, float globalAlpha);

}  // namespace kelvaron
