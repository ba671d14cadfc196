// Shared by the depth-of-field and mipmap blur shaders: where the focus lies and how blurred a
// pixel of a given depth is. Properties come from the blur controllers:
//   "_TouchPosition": xy the focus on screen (0..1); z its depth, by mode: 0 world anchor,
//     normalised between "_NormalizedDepthMin" and "_NormalizedDepthMax"; 1 screen point, z = 1
//     and the depth is read under xy; 2 projected point, metres.
//   "_Aperture": 0..1, wider is a shallower depth of field. "_MinDepth", "_DepthRange": metres
//   seen in the depth image. "_GreyscalePheripheral": 1 greys what is out of focus.
#ifndef KV_DEPTH_BLUR_COMMON
#define KV_DEPTH_BLUR_COMMON 1
#include "depth_decode.glsl"
uniform sampler2D _MainTex;
uniform sampler2D _CurrentDepthTexture;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;
uniform vec4 _TouchPosition = vec4(0.5, 0.5, 1.0, 0.0);
uniform vec4 _AspectRatio = vec4(2.0, 1.0, 0.0, 0.0);
uniform float _Aperture = 0.9;
uniform int _RenderMode = 2;
uniform int _GreyscalePheripheral = 0;
uniform float _MinDepth = 0.0;
uniform float _DepthRange = 5.0;
uniform float _NormalizedDepthMin = 0.0;
uniform float _NormalizedDepthMax = 8.0;

float BlurSceneDepth(vec2 screenUv) {
  return KvSampleDepthMetres(_CurrentDepthTexture,
                             KvDepthUv(screenUv, _UvTopLeftRight, _UvBottomLeftRight));
}

float BlurFocusDepth() {
  if (_RenderMode == 0) return mix(_NormalizedDepthMin, _NormalizedDepthMax, clamp(_TouchPosition.z, 0.0, 1.0));
  if (_RenderMode == 2) return _TouchPosition.z;
  return BlurSceneDepth(_TouchPosition.xy);
}

// 0 in focus .. 1 fully blurred. Pixels without depth count as the farthest seen.
float Blurriness(float depth, float focus) {
  if (depth <= 0.0) depth = _MinDepth + _DepthRange;
  float band = 1.6 * (1.1 - clamp(_Aperture, 0.0, 1.0));  // metres from sharp to fully blurred
  return clamp((abs(depth - focus) - 0.05) / max(band, 0.05), 0.0, 1.0);
}

// A thin ring around the focus point, so the user sees where it is.
float FocusRing(vec2 screenUv) {
  vec2 d = (screenUv - _TouchPosition.xy) * _ScreenParams.xy;
  float r = length(d) / (0.045 * _ScreenParams.x);
  return (1.0 - smoothstep(0.0, 0.08, abs(r - 1.0))) * 0.8;
}

vec3 Greyscale(vec3 c, float amount) {
  return mix(c, vec3(dot(c, vec3(0.299, 0.587, 0.114))), amount);
}

// Depth as colour, near blue through green and yellow to far red.
vec3 DepthColour(float depth) {
  if (depth <= 0.0) return vec3(0.0);
  float t = clamp((depth - _MinDepth) / max(_DepthRange, 1e-3), 0.0, 1.0);
  return clamp(vec3(1.5 - abs(4.0 * t - 3.0), 1.5 - abs(4.0 * t - 2.0), 1.5 - abs(4.0 * t - 1.0)), 0.0, 1.0);
}
#endif
