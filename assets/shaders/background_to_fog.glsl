#shader Kelvaron/BackgroundToFog
// The camera image as the background under white fog that thickens with distance: past
// "_FogDistance" the fog covers 1 - exp(-(depth - distance) / "_FogThickness") of the image, so a
// thin "_FogThickness" (0.25) hides the room a metre away and a thick one (8.25) only veils it.
// Pixels without depth count as far away.
#queue Background
#include "depth_decode.glsl"
uniform sampler2D _MainTex;
uniform sampler2D _CurrentDepthTexture;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;
uniform float _FogDistance = 0.01;
uniform float _FogThickness = 4.0;
uniform vec4 _FogColor = vec4(1.0);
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
  if (depth <= 0.0) depth = 20.0;
  float fog = 1.0 - exp(-max(depth - _FogDistance, 0.0) / max(_FogThickness, 1e-3));
  fragColor = vec4(mix(camera, _FogColor.rgb, fog), 1.0);
}
