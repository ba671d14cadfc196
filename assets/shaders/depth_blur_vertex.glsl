// The vertex stage of the depth blurs' full-screen passes (include it in a #vertex section after
// depth_blur_common.glsl): the focus depth is the same for every pixel of a frame, and finding it
// can read the depth image around the touch point, so it is found once per vertex here and handed
// on as a flat v_focusDepth rather than once per pixel.
layout(location = 0) in vec3 kv_Position;
layout(location = 2) in vec2 kv_UV;
out vec2 v_uv;
flat out float v_focusDepth;
void main() {
  v_uv = kv_UV;
  v_focusDepth = BlurFocusDepth();
  gl_Position = kv_MatrixVP * (kv_ObjectToWorld * vec4(kv_Position, 1.0));
}
