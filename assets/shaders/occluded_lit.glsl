#shader Kelvaron/OccludedLit
// Lit colour that hides itself behind real surfaces: each fragment compares its own distance along
// the camera's view axis with the real depth at its pixel (the depth hub hands the material
// "_CurrentDepthTexture" and the display UVs through a DepthTarget) and fades out over
// _TransitionSize once it lies more than _OcclusionOffsetMeters behind the real surface. Without
// depth at a pixel the fragment shows.
#queue Transparent
#include "depth_decode.glsl"
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color = vec4(1.0);
uniform float _Glossiness = 0.3;
uniform sampler2D _CurrentDepthTexture;
uniform vec4 _UvTopLeftRight = vec4(0.0, 1.0, 1.0, 1.0);
uniform vec4 _UvBottomLeftRight = vec4(0.0, 0.0, 1.0, 0.0);
uniform float _OcclusionOffsetMeters = 0.03;
uniform float _TransitionSize = 0.05;

#pass Main
#state blend=alpha cull=off
#fragment
in vec2 v_uv;
in vec4 v_color;
in vec3 v_worldPos;
in vec3 v_worldNormal;
out vec4 fragColor;
void main() {
  vec4 albedo = texture(_MainTex, v_uv * _MainTex_ST.xy + _MainTex_ST.zw) * _Color * v_color;
  // Both faces draw (cull=off) and take the mesh normal as it is: meshes of either winding light
  // the same way.
  vec3 n = normalize(v_worldNormal);
  float eyeDepth = (kv_MatrixV * vec4(v_worldPos, 1.0)).z;
  vec2 depthUv = KvDepthUv(KvScreenUv(), _UvTopLeftRight, _UvBottomLeftRight);
  float realDepth = KvSampleDepthMetres(_CurrentDepthTexture, depthUv);
  float visible = 1.0;
  if (realDepth > 0.0)
    visible = 1.0 - smoothstep(0.0, max(_TransitionSize, 1e-4),
                               eyeDepth - realDepth - _OcclusionOffsetMeters);
  fragColor = vec4(KvLighting(albedo.rgb, v_worldPos, n, _Glossiness), albedo.a * visible);
}
