#shader Kelvaron/PlaneShadowReceiver
// A detected plane that shows only the shadows virtual objects cast on it: black, as opaque as the
// shadows of the scene's lights are deep there, faded to nothing at the plane's feathered border
// (vertex alpha). "_PlaneNormal" is the plane's normal for the shadow lookup; "_UvRotation"
// (degrees) turns the faint speckle that keeps large shadows from looking flat.
#queue Transparent
#include "kelvaron.glsl"
uniform vec4 _PlaneNormal = vec4(0.0, 1.0, 0.0, 0.0);
uniform float _UvRotation = 0.0;
uniform float _ShadowIntensity = 0.65;

#pass Main
#state blend=alpha zwrite=off cull=off
#fragment
in vec2 v_uv;
in vec4 v_color;
in vec3 v_worldPos;
out vec4 fragColor;
void main() {
  float shadow = 0.0;
  for (int i = 0; i < kv_LightCount && i < 8; ++i)
    shadow = max(shadow, KvShadowAmount(i, v_worldPos, _PlaneNormal.xyz));
  float a = radians(_UvRotation);
  vec2 uv = mat2(cos(a), -sin(a), sin(a), cos(a)) * v_worldPos.xz;
  float speckle = 0.9 + 0.1 * fract(sin(dot(floor(uv * 40.0), vec2(12.9898, 78.233))) * 43758.5453);
  fragColor = vec4(0.0, 0.0, 0.0, shadow * _ShadowIntensity * speckle * v_color.a);
}
