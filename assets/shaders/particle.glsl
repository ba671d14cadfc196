#shader Kelvaron/Particle
// Billboard particles: a soft round dot of _Color per quad (UVs 0..1 across it), faded by the
// vertex colour's alpha, blended over the scene.
#queue Transparent
#include "kelvaron.glsl"
uniform vec4 _Color = vec4(1.0);

#pass Main
#state blend=alpha zwrite=off cull=off
#fragment
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() {
  float r = length(v_uv * 2.0 - 1.0);
  float alpha = 1.0 - smoothstep(0.55, 1.0, r);
  if (alpha <= 0.0) discard;
  vec3 rgb = mix(_Color.rgb * 1.25, _Color.rgb, smoothstep(0.0, 0.6, r));
  fragColor = vec4(rgb, alpha * _Color.a * v_color.a);
}
