#shader Hidden/DepthVisualisationEffect.
// Full-screen effect: the depth that each screen pixel shows, through "_RampTexture" (u = depth /
// "_MaxVisualizationDistance"), over the rendered image ("_MainTex") at "_CameraViewOpacity".
// Pixels without depth keep the rendered image.
#include "depth_decode.glsl"
uniform sampler2D _MainTex;
uniform sampler2D _CurrentDepthTexture;
uniform sampler2D _RampTexture;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;
uniform float _CameraViewOpacity = 0.0;
uniform float _MaxVisualizationDistance = 6.0;

#pass Visualise
#state ztest=always zwrite=off cull=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec4 rendered = texture(_MainTex, v_uv);
  vec2 uv = KvDepthUv(v_uv, _UvTopLeftRight, _UvBottomLeftRight);
  float depth = KvSampleDepthMetres(_CurrentDepthTexture, uv);
  if (depth <= 0.0) {
    fragColor = rendered;
    return;
  }
  float x = clamp(depth / max(_MaxVisualizationDistance, 1e-3), 0.0, 1.0);
  vec3 ramp = texture(_RampTexture, vec2(x, 0.5)).rgb;
  fragColor = vec4(mix(ramp, rendered.rgb, clamp(_CameraViewOpacity, 0.0, 1.0)), rendered.a);
}
