// The vertex stage of a full-screen background (include it in a #vertex section): the quad's
// corners are clip-space corners, at the far plane, and its UVs go on as v_uv.
layout(location = 0) in vec3 kv_Position;
layout(location = 2) in vec2 kv_UV;
out vec2 v_uv;
void main() {
  v_uv = kv_UV;
  gl_Position = vec4(kv_Position.xy, 1.0, 1.0);
}
