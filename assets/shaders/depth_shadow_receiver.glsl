#shader Kelvaron/DepthShadowReceiver
// The real surfaces as a mesh that shows only the shadows virtual objects cast on them. Vertex k
// of the grid stands for depth pixel (k mod width, k / width); it is moved to that pixel's point
// (reprojected with the depth intrinsics, then "_VertexModelTransform"). Pixels without depth,
// nearer than "_MinimumMeshDistance" or farther than "_MaximumMeshDistance", and triangles across
// depth edges are left out. "_ZWrite" 1 lets the surface hide what lies behind it; 0 writes no
// depth (the far plane).
#queue Transparent
#include "depth_decode.glsl"
uniform sampler2D _CurrentDepthTexture;
uniform mat4 _VertexModelTransform;
uniform float _FocalLengthX;
uniform float _FocalLengthY;
uniform float _PrincipalPointX;
uniform float _PrincipalPointY;
uniform int _ImageDimensionsX;
uniform int _ImageDimensionsY;
uniform float _MinimumMeshDistance = 0.0;
uniform float _MaximumMeshDistance = 1000.0;
uniform float _ShadowIntensity = 0.65;
uniform int _ZWrite = 0;

#pass Main
#state blend=alpha zwrite=on cull=off
#vertex
out vec3 v_worldPos;
out vec3 v_worldNormal;
out float v_keep;
vec3 PointAt(ivec2 p, ivec2 size, out float mm) {
  mm = KvDepthTexelMillimetres(_CurrentDepthTexture, p, size);
  float z = mm * 0.001;
  vec3 local = vec3((float(p.x) - _PrincipalPointX) * z / _FocalLengthX,
                    -(float(p.y) - _PrincipalPointY) * z / _FocalLengthY, z);
  return (_VertexModelTransform * vec4(local, 1.0)).xyz;
}
void main() {
  ivec2 size = textureSize(_CurrentDepthTexture, 0);
  int width = max(_ImageDimensionsX, 1);
  ivec2 p = ivec2(gl_VertexID % width, gl_VertexID / width);
  float mm, mmRight, mmDown;
  vec3 world = PointAt(p, size, mm);
  vec3 right = PointAt(p + ivec2(p.x + 1 < size.x ? 1 : -1, 0), size, mmRight);
  vec3 down = PointAt(p + ivec2(0, p.y + 1 < size.y ? 1 : -1), size, mmDown);
  float z = mm * 0.001;
  float step = max(abs(mmRight - mm), abs(mmDown - mm));
  bool keep = mm > 0.0 && z >= _MinimumMeshDistance && z <= _MaximumMeshDistance &&
              step < KV_DEPTH_EDGE_STEP * mm;
  v_keep = keep ? 1.0 : 0.0;
  vec3 n = cross(down - world, right - world);
  v_worldNormal = length(n) > 1e-9 ? normalize(n) : vec3(0.0, 1.0, 0.0);
  v_worldPos = world;
  gl_Position = kv_MatrixVP * vec4(world, 1.0);
}
#fragment
in vec3 v_worldPos;
in vec3 v_worldNormal;
in float v_keep;
out vec4 fragColor;
void main() {
  if (v_keep < 0.999) discard;
  vec3 toEye = _WorldSpaceCameraPos - v_worldPos;
  vec3 n = dot(v_worldNormal, toEye) < 0.0 ? -v_worldNormal : v_worldNormal;
  float shadow = 0.0;
  for (int i = 0; i < kv_LightCount && i < 8; ++i)
    shadow = max(shadow, KvShadowAmount(i, v_worldPos, n));
  gl_FragDepth = _ZWrite != 0 ? gl_FragCoord.z : 1.0;
  fragColor = vec4(0.0, 0.0, 0.0, shadow * _ShadowIntensity);
}
