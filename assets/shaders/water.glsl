#shader Kelvaron/Water
// The flood: a water surface that shows only where the real surface seen through it lies below
// it (the real depth at the pixel, "_CurrentDepthTexture" through the display UVs, is farther than
// the water). The water darkens and turns bluer with the depth of water in front of the real
// surface, ripples through its tangent frame, and mirrors a bright sky where it faces the camera at
// a grazing angle. The vertex colour (the wave height) lightens the crests. With
// "_ShowColorOnly" 1 it draws the wave colours alone.
#queue Transparent
#include "depth_decode.glsl"
uniform sampler2D _CurrentDepthTexture;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;
uniform float _ShowColorOnly = 0.0;
uniform vec4 _ShallowColor = vec4(0.35, 0.8, 0.85, 0.45);
uniform vec4 _DeepColor = vec4(0.02, 0.18, 0.42, 0.92);
uniform float _DepthFalloff = 2.5;  // 1 / metres of water to the deep colour

#pass Main
#state blend=alpha zwrite=off cull=off
#vertex
layout(location = 0) in vec3 kv_Position;
layout(location = 1) in vec3 kv_Normal;
layout(location = 2) in vec2 kv_UV;
layout(location = 3) in vec4 kv_Color;
layout(location = 4) in vec4 kv_Tangent;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_worldPos;
out vec3 v_worldNormal;
out vec4 v_worldTangent;
void main() {
  vec4 world = kv_ObjectToWorld * vec4(kv_Position, 1.0);
  v_uv = kv_UV;
  v_color = kv_Color;
  v_worldPos = world.xyz;
  v_worldNormal = normalize(mat3(kv_ObjectToWorld) * kv_Normal);
  v_worldTangent = vec4(normalize(mat3(kv_ObjectToWorld) * kv_Tangent.xyz), kv_Tangent.w);
  gl_Position = kv_MatrixVP * world;
}
#fragment
in vec2 v_uv;
in vec4 v_color;
in vec3 v_worldPos;
in vec3 v_worldNormal;
in vec4 v_worldTangent;
out vec4 fragColor;
void main() {
  if (_ShowColorOnly > 0.5) {
    fragColor = vec4(v_color.rgb, 1.0);
    return;
  }
  vec2 depthUv = KvDepthUv(KvScreenUv(), _UvTopLeftRight, _UvBottomLeftRight);
  float real = KvSampleDepthMetres(_CurrentDepthTexture, depthUv);
  float water = (kv_MatrixV * vec4(v_worldPos, 1.0)).z;
  // No depth counts as far away: the water covers it.
  if (real <= 0.0) real = 1e3;
  if (real <= water) discard;
  vec3 toEye = normalize(_WorldSpaceCameraPos - v_worldPos);
  // Depth of water along the view ray, from the real surface's distance behind the water.
  float thickness = (real - water) * max(toEye.y, 0.2);
  float deep = 1.0 - exp(-thickness * _DepthFalloff);
  vec4 colour = mix(_ShallowColor, _DeepColor, deep);
  // Ripples: two travelling waves bend the normal in the tangent frame.
  vec2 p = v_worldPos.xz * 9.0;
  float t = _Time.y;
  vec2 slope = 0.12 * vec2(cos(p.x + t * 1.7) + 0.6 * cos(p.x * 0.7 - p.y * 1.3 - t * 1.1),
                           cos(p.y * 1.2 + t * 1.3) + 0.6 * cos(p.x * 1.4 + p.y * 0.5 + t * 0.9));
  vec3 n = normalize(v_worldNormal);
  vec3 tangent = normalize(v_worldTangent.xyz - n * dot(n, v_worldTangent.xyz));
  vec3 bitangent = cross(n, tangent) * v_worldTangent.w;
  vec3 bent = normalize(n + tangent * slope.x + bitangent * slope.y);
  float fresnel = pow(1.0 - max(dot(bent, toEye), 0.0), 4.0);
  vec3 sky = vec3(0.85, 0.92, 1.0);
  vec3 rgb = mix(colour.rgb, sky, fresnel * 0.6) + (v_color.r - 0.5) * 0.25;
  // A sun glint.
  vec3 halfway = normalize(toEye + normalize(vec3(0.3, 1.0, 0.2)));
  rgb += pow(max(dot(bent, halfway), 0.0), 90.0) * 0.6;
  // The waterline: a bright rim where the water meets the real surface.
  float rim = 1.0 - smoothstep(0.0, 0.025, real - water);
  rgb = mix(rgb, vec3(0.95), rim * 0.7);
  fragColor = vec4(rgb, clamp(max(colour.a, fresnel) + rim * 0.3, 0.0, 1.0));
}
