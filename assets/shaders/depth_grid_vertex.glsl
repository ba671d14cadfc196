// The vertex stage shared by the shaders that draw the depth-mesh grid: vertex k = y * W + x
// (W = _ImageDimensionsX) stands for depth pixel (x, y) and moves to the world point of its depth,
// reprojected as the depth hub reprojects (x right, y up against the rows, z forward) and placed by
// _VertexModelTransform. A vertex without depth, or next to a depth step larger than
// _TriangleConnectivityCutOff metres, is marked invalid so that its triangles can be dropped.
#ifndef KV_DEPTH_GRID_VERTEX
#define KV_DEPTH_GRID_VERTEX 1
#include "kelvaron.glsl"
uniform sampler2D _CurrentDepthTexture;
uniform float _FocalLengthX = 1.0;
uniform float _FocalLengthY = 1.0;
uniform float _PrincipalPointX;
uniform float _PrincipalPointY;
uniform int _ImageDimensionsX = 1;
uniform int _ImageDimensionsY = 1;
uniform float _TriangleConnectivityCutOff = 0.5;
uniform mat4 _VertexModelTransform;

#ifdef KV_VERTEX
// Metres at a depth texel; -1 outside the image, 0 without depth (negative values included).
float KvGridDepthAt(ivec2 p) {
  ivec2 size = ivec2(max(_ImageDimensionsX, 1), max(_ImageDimensionsY, 1));
  if (any(lessThan(p, ivec2(0))) || any(greaterThanEqual(p, size))) return -1.0;
  float mm = KvDecodeDepthMillimetres(texelFetch(_CurrentDepthTexture, p, 0).rgb);
  return (mm >= 32768.0 ? 0.0 : mm) * 0.001;
}

// This vertex's depth pixel, its point in depth camera space, and whether it is valid (1) or not
// (0).
vec3 KvDepthGridCameraPoint(out ivec2 pixel, out float valid) {
  int w = max(_ImageDimensionsX, 1);
  pixel = ivec2(gl_VertexID % w, gl_VertexID / w);
  float z = KvGridDepthAt(pixel);
  valid = z > 0.0 ? 1.0 : 0.0;
  const ivec2 around[4] = ivec2[4](ivec2(1, 0), ivec2(-1, 0), ivec2(0, 1), ivec2(0, -1));
  for (int i = 0; i < 4; ++i) {
    float d = KvGridDepthAt(pixel + around[i]);
    if (d > 0.0 && abs(d - z) > _TriangleConnectivityCutOff) valid = 0.0;
  }
  float depth = max(z, 1e-3);
  return vec3((float(pixel.x) - _PrincipalPointX) * depth / _FocalLengthX,
              -((float(pixel.y) - _PrincipalPointY) * depth / _FocalLengthY), depth);
}

// The same vertex placed in the world by _VertexModelTransform.
vec4 KvDepthGridWorldPosition(out ivec2 pixel, out float valid) {
  return _VertexModelTransform * vec4(KvDepthGridCameraPoint(pixel, valid), 1.0);
}
#endif
#endif
