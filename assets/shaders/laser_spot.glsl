#shader Kelvaron/LaserSpot
// A bounce marker of the laser: the marker's quad turned to face the camera around its centre and
// drawn as a glowing spot with a bright rim, added onto what lies behind. The object's scale
// gives the spot's size.
#queue Transparent
#include "kelvaron.glsl"
uniform vec4 _Color = vec4(1.0, 0.85, 0.2, 1.0);
uniform float _Size = 2.0;  // of the quad's size
uniform float _Intensity = 1.4;

#pass Main
#state blend=additive zwrite=off cull=off
#vertex
layout(location = 0) in vec3 kv_Position;
layout(location = 2) in vec2 kv_UV;
out vec2 v_uv;
void main() {
  vec3 centre = (kv_ObjectToWorld * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
  float size = length(kv_ObjectToWorld[0].xyz) * _Size;
  vec3 right = kv_MatrixInvV[0].xyz;
  vec3 up = kv_MatrixInvV[1].xyz;
  vec3 world = centre + (right * kv_Position.x + up * kv_Position.y) * size;
  v_uv = kv_UV;
  gl_Position = kv_MatrixVP * vec4(world, 1.0);
}
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  float r = length(v_uv - 0.5) * 2.0;  // 0 at the centre, 1 at the edge of the disc
  if (r > 1.0) discard;
  float hot = exp(-r * r * 18.0);
  float rim = exp(-pow((r - 0.55) / 0.12, 2.0));
  float glow = pow(1.0 - r, 2.0) * 0.5;
  vec3 colour = _Color.rgb * (glow + rim) + vec3(hot);
  fragColor = vec4(colour * _Intensity * _Color.a, 1.0);
}
