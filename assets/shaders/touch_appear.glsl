#shader Kelvaron/TouchAppear
// Lit colour revealed as a disc that grows from the object's up axis outwards: fragments farther
// from the axis than _ClipRadius (0..1) of the object's extent are cut away, and a glowing rim
// runs along the cut. The extent is half the object's x scale (the built-in sphere's radius;
// _ClipExtent scales it for other meshes).
#include "kelvaron.glsl"
uniform vec4 _Color = vec4(1.0);
uniform vec4 _RimColor = vec4(1.0, 0.9, 0.4, 1.0);
uniform float _Glossiness = 0.5;
uniform float _ClipRadius = 1.0;
uniform float _ClipExtent = 1.0;

#pass Main
#fragment
in vec3 v_worldPos;
in vec3 v_worldNormal;
out vec4 fragColor;
void main() {
  vec3 centre = kv_ObjectToWorld[3].xyz;
  float extent = 0.5 * length(kv_ObjectToWorld[0].xyz) * _ClipExtent;
  vec3 up = normalize(kv_ObjectToWorld[1].xyz);
  vec3 offset = v_worldPos - centre;
  float r = length(offset - up * dot(offset, up)) / max(extent, 1e-6);
  float limit = clamp(_ClipRadius, 0.0, 1.0) * 1.0001;
  if (r > limit) discard;
  vec3 colour = KvLighting(_Color.rgb, v_worldPos, v_worldNormal, _Glossiness);
  // The rim fades out as the reveal completes.
  float rim = smoothstep(limit - 0.25, limit, r) * (1.0 - smoothstep(0.9, 1.0, _ClipRadius));
  fragColor = vec4(mix(colour, _RimColor.rgb, rim), _Color.a);
}
