#shader Kelvaron/Occlusion
// The occlusion effect.
// Pass 0 writes the occlusion map: red = how far the virtual surface seen at a pixel is hidden
// behind the real depth there (0 visible .. 1 hidden), green = 1 where a virtual surface is seen
// at all (red is never more than green). The map is blurred with both channels, so that red /
// green stays the mean occlusion of the virtual pixels nearby: blurring never lets empty screen
// soften the edges of visible objects, or let hidden objects show their outlines.
// Pass 1 lets the camera image ("_BackgroundTexture", published by a background texture
// provider) show through the rendered image by the blurred map and the effect's strength.
#include "depth_decode.glsl"
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CurrentDepthTexture;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;
uniform float _OcclusionOffsetMeters = 0.08;
uniform float _TransitionSize = 0.1;
uniform float _MaximumOcclusionDistance = 4.0;
uniform float _MaximumOcclusionDistanceTransition = 0.3;
uniform float _OcclusionTransparency = 1.0;
uniform sampler2D _OcclusionMapBlurred;
uniform sampler2D _BackgroundTexture;

#pass OcclusionMap
#state zwrite=off ztest=always cull=off blend=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  float windowDepth = texture(_CameraDepthTexture, v_uv).r;
  if (windowDepth >= 1.0) {  // no virtual surface here
    fragColor = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  float virtualDepth = KvEyeDepthFromWindowDepth(v_uv, windowDepth);
  vec2 depthUv = KvDepthUv(v_uv, _UvTopLeftRight, _UvBottomLeftRight);
  float realDepth = KvSampleDepthMetres(_CurrentDepthTexture, depthUv);
  float occlusion = 0.0;
  if (realDepth > 0.0) {
    // Hidden once the virtual surface lies more than the offset behind the real one, fully so a
    // transition further back.
    float behind = virtualDepth - realDepth - _OcclusionOffsetMeters;
    occlusion = smoothstep(0.0, max(_TransitionSize, 1e-4), behind);
    // Far real surfaces (where depth is least reliable) occlude less and less.
    float farOut = smoothstep(_MaximumOcclusionDistance,
                              _MaximumOcclusionDistance + max(_MaximumOcclusionDistanceTransition, 1e-4),
                              realDepth);
    occlusion *= 1.0 - farOut;
  }
  fragColor = vec4(occlusion, 1.0, 0.0, 1.0);
}

#pass Composite
#state zwrite=off ztest=always cull=off blend=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec4 rendered = texture(_MainTex, v_uv);
  vec2 map = texture(_OcclusionMapBlurred, v_uv).rg;
  float occlusion = map.g > 1e-3 ? clamp(map.r / map.g, 0.0, 1.0) : 0.0;
  vec3 camera = texture(_BackgroundTexture, v_uv).rgb;
  fragColor = vec4(mix(rendered.rgb, camera, occlusion * clamp(_OcclusionTransparency, 0.0, 1.0)),
                   rendered.a);
}
