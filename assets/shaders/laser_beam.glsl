#shader Kelvaron/LaserBeam
// The laser's beam: a camera-facing strip (v runs across it) drawn as a thin white-hot core in a
// coloured glow that fades to nothing at the strip's edges, added onto what lies behind.
#queue Transparent
#include "kelvaron.glsl"
uniform vec4 _Color = vec4(1.0, 0.1, 0.08, 1.0);
uniform float _CoreWidth = 0.08;  // of the strip's width
uniform float _Intensity = 1.6;

#pass Main
#state blend=additive zwrite=off cull=off
#fragment
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() {
  float across = abs(v_uv.y - 0.5) * 2.0;  // 0 on the axis, 1 at the edges
  float core = exp(-pow(across / _CoreWidth, 2.0));
  float glow = pow(1.0 - across, 5.0);
  // A faint ripple along the beam keeps it alive.
  float ripple = 0.85 + 0.15 * sin(v_uv.x * 400.0 - _Time.y * 12.0);
  vec3 colour = _Color.rgb * v_color.rgb * (0.45 * glow * ripple + core) + vec3(core * 0.8);
  fragColor = vec4(colour * _Intensity * _Color.a, 1.0);
}
