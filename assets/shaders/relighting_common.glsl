// Shared by the relighting shaders: the real surface behind each pixel as a camera-space point,
// from the depth texture, and a point light's share of light on it.
#ifndef KV_RELIGHTING_COMMON
#define KV_RELIGHTING_COMMON 1
#include "depth_decode.glsl"
uniform sampler2D _MainTex;
uniform sampler2D _CurrentDepthTexture;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;

float RelightDepth(vec2 screenUv) {
  return KvSampleDepthMetres(_CurrentDepthTexture,
                             KvDepthUv(screenUv, _UvTopLeftRight, _UvBottomLeftRight));
}

// The camera-space point seen at a screen UV at distance z along the view axis.
vec3 RelightViewPoint(vec2 screenUv, float z) {
  vec4 far = kv_MatrixInvP * vec4(screenUv * 2.0 - 1.0, 1.0, 1.0);
  vec3 dir = far.xyz / far.w;
  return dir * (z / dir.z);
}

#ifdef KV_FRAGMENT
// The surface normal from the neighbouring pixels' points, turned towards the camera.
vec3 RelightNormal(vec3 p) {
  vec3 n = cross(dFdx(p), dFdy(p));
  float len = length(n);
  if (len < 1e-8) return normalize(-p);
  n /= len;
  return dot(n, -p) < 0.0 ? -n : n;
}
#endif

// Light reaching `p` (normal `n`) from a light at `l`: falls with distance, soft wrap so that
// surfaces turned away are still touched.
float RelightFalloff(vec3 p, vec3 n, vec3 l, float radius) {
  vec3 toLight = l - p;
  float d = length(toLight);
  float facing = 0.35 + 0.65 * max(dot(n, toLight / max(d, 1e-4)), 0.0);
  return facing / (1.0 + (d / radius) * (d / radius));
}
#endif
