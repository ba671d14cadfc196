#shader Kelvaron/StereoPhoto
// The stereo photo: the depth-mesh grid placed by depth as in Kelvaron/DepthMesh (vertex k = y * W
// + x for depth pixel (x, y), reprojected and placed by _VertexModelTransform, broken at depth
// steps above _TriangleConnectivityCutOff metres), coloured from the captured camera image
// _MainTex where the capture-time camera saw each vertex: _TextureProjectionMatrix takes the
// vertex from the view space of the camera drawing it to that camera's clip space.
#include "kelvaron.glsl"
uniform sampler2D _CurrentDepthTexture;
uniform sampler2D _MainTex;
uniform float _FocalLengthX = 1.0;
uniform float _FocalLengthY = 1.0;
uniform float _PrincipalPointX;
uniform float _PrincipalPointY;
uniform int _ImageDimensionsX = 1;
uniform int _ImageDimensionsY = 1;
uniform float _TriangleConnectivityCutOff = 0.5;
uniform mat4 _VertexModelTransform;
uniform mat4 _TextureProjectionMatrix;

#pass Main
#state cull=off
#vertex
out vec4 v_textureClip;
out float v_valid;

float DepthAt(ivec2 p) {
  ivec2 size = ivec2(max(_ImageDimensionsX, 1), max(_ImageDimensionsY, 1));
  if (any(lessThan(p, ivec2(0))) || any(greaterThanEqual(p, size))) return -1.0;
  float mm = KvDecodeDepthMillimetres(texelFetch(_CurrentDepthTexture, p, 0).rgb);
  return (mm >= 32768.0 ? 0.0 : mm) * 0.001;
}

void main() {
  int w = max(_ImageDimensionsX, 1);
  ivec2 p = ivec2(gl_VertexID % w, gl_VertexID / w);
  float z = DepthAt(p);
  float valid = z > 0.0 ? 1.0 : 0.0;
  const ivec2 around[4] = ivec2[4](ivec2(1, 0), ivec2(-1, 0), ivec2(0, 1), ivec2(0, -1));
  for (int i = 0; i < 4; ++i) {
    float d = DepthAt(p + around[i]);
    if (d > 0.0 && abs(d - z) > _TriangleConnectivityCutOff) valid = 0.0;
  }
  float depth = max(z, 1e-3);
  vec3 camera = vec3((float(p.x) - _PrincipalPointX) * depth / _FocalLengthX,
                     -((float(p.y) - _PrincipalPointY) * depth / _FocalLengthY), depth);
  vec4 world = _VertexModelTransform * vec4(camera, 1.0);
  v_textureClip = _TextureProjectionMatrix * (kv_MatrixV * world);
  v_valid = valid;
  gl_Position = kv_MatrixVP * world;
}

#fragment
in vec4 v_textureClip;
in float v_valid;
out vec4 fragColor;
void main() {
  if (v_valid < 0.999) discard;
  vec2 uv = v_textureClip.xy / v_textureClip.w * 0.5 + 0.5;
  fragColor = vec4(texture(_MainTex, clamp(uv, 0.0, 1.0)).rgb, 1.0);
}
