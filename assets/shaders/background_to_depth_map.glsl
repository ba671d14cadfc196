#shader Kelvaron/BackgroundToDepthMap
// The camera image as the background, blended into the depth map by a front that sweeps through
// depth. "_Transition" 0..1 moves the front from "_MinVisualizationDistance" to
// "_MaxVisualizationDistance": nearer surfaces show the Turbo-coloured depth (at
// "_CameraViewOpacity" 1 the camera image instead, for the occlusion sweep), farther ones the camera
// image, and a bright band of "_HalfTransitionHighlightWidth" (a fraction of the range) marks the
// front. The last "_FarFadePortion" of the range fades the map back to the camera image.
#queue Background
#include "depth_decode.glsl"
#include "turbo.glsl"
uniform sampler2D _MainTex;
uniform sampler2D _CurrentDepthTexture;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;
uniform float _Transition = 0.0;
uniform float _CameraViewOpacity = 1.0;
uniform float _MaxVisualizationDistance = 7.0;
uniform float _MinVisualizationDistance = 0.4;
uniform float _FarFadePortion = 0.15;
uniform float _HalfTransitionHighlightWidth = 0.15;
uniform float _ApplyAntiAliasing = 0.0;
uniform float _Brightness = 1.0;
uniform float _ShowColorOnly = 0.0;  // 1: the plain camera image

#pass Background
#state zwrite=off ztest=always cull=off
#vertex
#include "background_vertex.glsl"
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec2 uv = KvDepthUv(v_uv, _UvTopLeftRight, _UvBottomLeftRight);
  vec3 camera = texture(_MainTex, uv).rgb * _Brightness;
  if (_ShowColorOnly > 0.5) {
    fragColor = vec4(camera, 1.0);
    return;
  }
  float depth = KvSampleDepthMetres(_CurrentDepthTexture, uv);
  float range = max(_MaxVisualizationDistance - _MinVisualizationDistance, 1e-3);
  float x = (depth - _MinVisualizationDistance) / range;
  vec3 map = KvTurbo(x);
  // Fade the far end of the map back into the camera image.
  float far = smoothstep(1.0 - _FarFadePortion, 1.0, x);
  map = mix(map, camera, far * 0.5);
  vec3 inside = mix(map, camera, clamp(_CameraViewOpacity, 0.0, 1.0));
  // The front moves past the far end so that at 1 every surface is inside.
  float front = _Transition * (1.0 + 2.0 * _HalfTransitionHighlightWidth);
  float edge = _ApplyAntiAliasing > 0.5 ? 0.01 : 0.004;
  float isInside = depth > 0.0 ? 1.0 - smoothstep(front - edge, front + edge, x) : 0.0;
  vec3 colour = mix(camera, inside, isInside);
  // The bright band just behind the front.
  float band = 1.0 - smoothstep(0.0, max(_HalfTransitionHighlightWidth, 1e-4), abs(x - front));
  band *= step(0.001, _Transition) * step(_Transition, 0.999) * step(0.0, depth - 0.001);
  colour = mix(colour, vec3(1.0), band * 0.6);
  fragColor = vec4(colour, 1.0);
}
