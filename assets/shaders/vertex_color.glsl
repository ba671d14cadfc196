// Vertex colours times a tint, both faces: lines, points and debug geometry.
#include "kelvaron.glsl"
uniform vec4 _Color = vec4(1.0);
uniform float _PointSize = 4.0;

#pass Main
#state cull=off
#vertex
layout(location = 0) in vec3 kv_Position;
layout(location = 3) in vec4 kv_Color;
out vec4 v_color;
void main() {
  v_color = kv_Color;
  gl_Position = kv_MatrixVP * (kv_ObjectToWorld * vec4(kv_Position, 1.0));
  gl_PointSize = _PointSize;
}
#fragment
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color * _Color; }
