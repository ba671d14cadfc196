#shader Kelvaron/Splat
// A paint splat over a small mesh that follows the real surface: a blob with wavy lobes and a ring
// of droplets, cut out of the mesh's 0..1 UV square, in _Color with a wet highlight.
#queue Transparent
#include "kelvaron.glsl"
uniform vec4 _Color = vec4(1.0);
uniform float _Seed = 0.0;

#pass Main
#state blend=alpha zwrite=off cull=off
#fragment
in vec2 v_uv;
in vec3 v_worldPos;
in vec3 v_worldNormal;
out vec4 fragColor;

float Hash(float n) { return fract(sin(n) * 43758.5453); }

void main() {
  vec2 p = v_uv * 2.0 - 1.0;
  float r = length(p);
  float a = atan(p.y, p.x);
  float seed = _Seed + floor(v_worldPos.x * 7.0 + v_worldPos.z * 13.0);
  float edge = 0.55 + 0.09 * sin(5.0 * a + Hash(seed) * 6.28) + 0.06 * sin(9.0 * a + Hash(seed + 1.0) * 6.28)
             + 0.04 * sin(14.0 * a + Hash(seed + 2.0) * 6.28);
  float blob = 1.0 - smoothstep(edge - 0.03, edge + 0.01, r);
  float drops = 0.0;
  for (int i = 0; i < 7; ++i) {
    float da = Hash(seed + 10.0 + float(i)) * 6.28;
    float dr = 0.72 + 0.2 * Hash(seed + 20.0 + float(i));
    vec2 c = dr * vec2(cos(da), sin(da));
    float size = 0.04 + 0.05 * Hash(seed + 30.0 + float(i));
    drops = max(drops, 1.0 - smoothstep(size - 0.02, size, length(p - c)));
  }
  float alpha = max(blob, drops);
  if (alpha <= 0.01) discard;
  float shine = pow(1.0 - clamp(r / edge, 0.0, 1.0), 3.0) * 0.25;
  fragColor = vec4(_Color.rgb * (0.85 + 0.15 * (1.0 - r)) + vec3(shine), alpha * _Color.a);
}
