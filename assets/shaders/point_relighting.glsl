#shader Kelvaron/PointRelighting
// Up to three point lights relighting the camera image by its real depth: the image darkens by
// "_GlobalDarkness" and each light brightens the real surfaces near it, by true distance in
// camera space, and shows as a glow where it hovers. "_RenderMode": 0 and 1 relit, 2 the plain
// colour image, 3 the depth map. Light positions: x, y screen fractions, z metres ahead; lights
// with no intensity are off.
#include "relighting_common.glsl"
uniform vec4 _PointLightPositions[3];
uniform float _PointLightIntensities[3];
uniform vec4 _PointLightColors[3];
uniform float _GlobalDarkness = 0.9;
uniform float _RenderMode = 0.0;
uniform vec4 _TouchPosition;
uniform vec4 _AspectRatio;
uniform float _LightRadius = 0.55;  // metres at which a light's share halves

// A point light's share on a surface. It dies out within a few radii, unlike the sun's long
// reach: the lights are meant to pick out a patch of the view, and a long tail from three of them
// tints the whole of a desk seen from close by (or lights it from off screen) instead.
float PointLightShare(vec3 p, vec3 n, vec3 l, float radius) {
  vec3 toLight = l - p;
  float d = length(toLight);
  float facing = 0.35 + 0.65 * max(dot(n, toLight / max(d, 1e-4)), 0.0);
  float x = d / max(radius, 1e-3);
  return facing * exp(-0.693 * x * x);
}

#pass Relight
#state zwrite=off ztest=always cull=off blend=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec3 image = texture(_MainTex, v_uv).rgb;
  int mode = int(_RenderMode + 0.5);
  float depth = RelightDepth(v_uv);
  if (mode == 2) {
    fragColor = vec4(image, 1.0);
    return;
  }
  if (mode == 3) {
    float t = clamp(depth / 5.0, 0.0, 1.0);
    fragColor = vec4(depth > 0.0 ? vec3(1.0 - t, 0.4 + 0.4 * t, t) : KvNoDepthColour(image), 1.0);
    return;
  }
  vec3 p = RelightViewPoint(v_uv, depth > 0.0 ? depth : 8.0);
  vec3 n = RelightNormal(p);
  vec3 light = vec3(0.0);
  vec3 glow = vec3(0.0);
  for (int i = 0; i < 3; ++i) {
    vec4 lp = _PointLightPositions[i];
    float intensity = _PointLightIntensities[i];
    if (intensity <= 0.0 || lp.z <= 0.0) continue;
    vec3 colour = _PointLightColors[i].rgb * intensity;
    vec3 l = RelightViewPoint(lp.xy, lp.z);
    if (depth > 0.0) light += colour * PointLightShare(p, n, l, _LightRadius);
    vec2 pixels = (v_uv - lp.xy) * _ScreenParams.xy;
    float size = 0.05 * _ScreenParams.x / max(lp.z, 0.5);
    glow += colour * exp(-dot(pixels, pixels) / (size * size)) * 0.9;
  }
  float ambient = 1.0 - 0.8 * clamp(_GlobalDarkness, 0.0, 1.0);
  // The lights' sum saturates, and a lit colour past white is scaled back as a whole: three lights
  // close to a pale desk would otherwise multiply it to plain white and wash out the very shapes
  // and the colours they light.
  vec3 gain = 1.6 * light / (1.0 + light);
  vec3 relit = image * (ambient + gain);
  relit /= max(1.0, max(relit.r, max(relit.g, relit.b)));
  fragColor = vec4(min(relit + glow, vec3(1.0)), 1.0);
}
