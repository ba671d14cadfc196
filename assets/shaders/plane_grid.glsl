#shader Kelvaron/DetectedPlane
// How the runtime shows a detected plane: a faint tint with grid lines every "_GridSpacing"
// metres of world x and z (the mesh's UVs), so that planes can be seen appearing, growing and
// merging.
#queue Transparent
#include "kelvaron.glsl"
uniform vec4 _Color = vec4(1.0, 1.0, 1.0, 0.06);
uniform vec4 _LineColor = vec4(1.0, 1.0, 1.0, 0.3);
uniform float _GridSpacing = 0.2;

#pass Main
#state blend=alpha zwrite=off cull=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec2 g = v_uv / max(_GridSpacing, 1e-3);
  vec2 width = fwidth(g) * 1.2;
  vec2 line = 1.0 - smoothstep(vec2(0.0), width, abs(fract(g - 0.5) - 0.5));
  float l = max(line.x, line.y);
  fragColor = mix(_Color, _LineColor, l);
}
