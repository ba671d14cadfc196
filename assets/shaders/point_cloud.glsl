#shader Kelvaron/PointCloud
// Points of a cloud in their vertex colours, a little larger near the camera. Points whose alpha
// (the confidence of their depth) lies below "_ConfidenceThreshold" are not drawn.
#include "kelvaron.glsl"
uniform float _ConfidenceThreshold = 0.0;
uniform float _PointSize = 6.0;  // pixels at 1 m

#pass Main
#state cull=off
#vertex
layout(location = 0) in vec3 kv_Position;
layout(location = 3) in vec4 kv_Color;
out vec4 v_color;
void main() {
  v_color = kv_Color;
  vec4 world = kv_ObjectToWorld * vec4(kv_Position, 1.0);
  float distance = max((kv_MatrixV * world).z, 0.1);
  gl_Position = kv_MatrixVP * world;
  gl_PointSize = clamp(_PointSize / distance, 1.0, 10.0);
  if (kv_Color.a < _ConfidenceThreshold) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);  // clipped
}
#fragment
in vec4 v_color;
out vec4 fragColor;
void main() {
  if (v_color.a < _ConfidenceThreshold) discard;
  fragColor = vec4(v_color.rgb, 1.0);
}
