#shader Kelvaron/StereoPhoto
// The stereo photo: the depth-mesh grid placed by a frozen depth image, coloured from the camera
// image captured with it ("_MainTex", screen-sized). "_TextureProjectionMatrix" takes a vertex from
// the view space of the camera drawing it (the orbiting one) to the clip space of the camera that
// took the photo, so each surface point shows the colour the capture saw there.
//
// Pixels without depth (holes, and the steps the grid does not bridge) drop their triangles; the
// Backdrop pass fills what they leave with the photo itself, laid on a sheet far behind every
// surface along the capture's rays, so a hole shows the colour the capture saw there rather than
// the clear colour. The orbit is a few centimetres, so the sheet's own parallax is nil.
#include "depth_grid_vertex.glsl"
uniform sampler2D _MainTex;
uniform mat4 _TextureProjectionMatrix;
uniform mat4 _CameraViewMatrix;

#pass Main
#state blend=off zwrite=on cull=off
#vertex
out vec3 v_capture;  // clip x, y, w of the capture
out float v_valid;
void main() {
  ivec2 pixel;
  float valid;
  vec4 world = KvDepthGridWorldPosition(pixel, valid);
  vec4 clip = _TextureProjectionMatrix * (kv_MatrixV * world);
  v_capture = clip.xyw;
  v_valid = valid;
  gl_Position = kv_MatrixVP * world;
}

#fragment
in vec3 v_capture;
in float v_valid;
out vec4 fragColor;
void main() {
  if (v_valid < 0.999 || v_capture.z <= 0.0) discard;
  vec2 uv = v_capture.xy / v_capture.z * 0.5 + 0.5;
  fragColor = vec4(texture(_MainTex, clamp(uv, 0.0, 1.0)).rgb, 1.0);
}

#pass Backdrop
#state blend=off zwrite=on cull=off
#vertex
out vec3 v_capture;
// Far enough behind any surface the depth can hold (65.5 m) for the orbit's parallax to vanish;
// drawn at the far end of the depth range whatever the camera's far plane.
const float kSheetDistance = 80.0;
void main() {
  int w = max(_ImageDimensionsX, 1);
  ivec2 pixel = ivec2(gl_VertexID % w, gl_VertexID / w);
  vec3 ray = vec3((float(pixel.x) - _PrincipalPointX) / _FocalLengthX,
                  -((float(pixel.y) - _PrincipalPointY) / _FocalLengthY), 1.0);
  vec4 world = _VertexModelTransform * vec4(ray * kSheetDistance, 1.0);
  vec4 clip = _TextureProjectionMatrix * (kv_MatrixV * world);
  v_capture = clip.xyw;
  gl_Position = kv_MatrixVP * world;
  gl_Position.z = gl_Position.w * 0.99999;
}

#fragment
in vec3 v_capture;
out vec4 fragColor;
void main() {
  if (v_capture.z <= 0.0) discard;
  vec2 uv = v_capture.xy / v_capture.z * 0.5 + 0.5;
  fragColor = vec4(texture(_MainTex, clamp(uv, 0.0, 1.0)).rgb, 1.0);
}
