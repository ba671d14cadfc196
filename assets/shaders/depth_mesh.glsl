#shader Kelvaron/DepthMesh
// Depth meshes: the vertex stage moves each vertex of the depth-mesh grid (vertex k = y * W + x
// stands for depth pixel (x, y), W = _ImageDimensionsX) to the world point of its depth pixel,
// reprojected as the depth hub reprojects (x right, y up against the rows, z forward) and placed by
// _VertexModelTransform. Pixels without depth, and vertices next to a depth step larger than
// _TriangleConnectivityCutOff metres, drop the triangles they belong to, so the surface breaks at
// the edges of objects instead of stretching skins across them.
//
// _DepthBias (metres) pulls the surface towards the viewing camera, so that of two wraps over the
// same real surface the one with the larger bias (the newer) is the one seen.
//
// _ClipRadius between 0 and 1 shows only a disc of that radius (a share of half the diagonal)
// around the centre of the view the depth was taken from; 0 and 1 or more show everything.
//
// The look (_Pattern): 0 a glowing grid of the mesh's own cells over a light tint (the live mesh),
// 1 a checkerboard in world space, 2 height contours, 3 surface normals as colours, 4 encoded eye
// depth (red and green hold eye depth in 2 mm steps, blue is 1: for tests).
#queue Transparent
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
uniform float _ClipRadius;
uniform float _AspectRatio = 1.0;
uniform vec4 _Color = vec4(1.0);
uniform vec4 _SecondColor = vec4(0.0, 0.0, 0.0, 1.0);
uniform int _Pattern;
uniform float _Scale = 0.25;
uniform float _DepthBias;

#pass Main
#state blend=alpha zwrite=on cull=off
#vertex
out vec3 v_worldPos;
out vec2 v_cell;
out float v_valid;
out float v_eyeDepth;

float DepthAt(ivec2 p) {
  ivec2 size = ivec2(max(_ImageDimensionsX, 1), max(_ImageDimensionsY, 1));
  if (any(lessThan(p, ivec2(0))) || any(greaterThanEqual(p, size))) return -1.0;
  float mm = KvDecodeDepthMillimetres(texelFetch(_CurrentDepthTexture, p, 0).rgb);
  return (mm >= 32768.0 ? 0.0 : mm) * 0.001;
}

void main() {
  int w = max(_ImageDimensionsX, 1);
  int h = max(_ImageDimensionsY, 1);
  ivec2 p = ivec2(gl_VertexID % w, gl_VertexID / w);
  float z = DepthAt(p);
  float valid = z > 0.0 ? 1.0 : 0.0;
  const ivec2 around[4] = ivec2[4](ivec2(1, 0), ivec2(-1, 0), ivec2(0, 1), ivec2(0, -1));
  for (int i = 0; i < 4; ++i) {
    float d = DepthAt(p + around[i]);
    if (d > 0.0 && abs(d - z) > _TriangleConnectivityCutOff) valid = 0.0;
  }
  if (_ClipRadius > 0.0 && _ClipRadius < 1.0) {
    vec2 half_ = 0.5 * vec2(w - 1, h - 1);
    if (length(vec2(p) - half_) > _ClipRadius * length(half_)) valid = 0.0;
  }
  float depth = max(z, 1e-3);
  vec3 camera = vec3((float(p.x) - _PrincipalPointX) * depth / _FocalLengthX,
                     -((float(p.y) - _PrincipalPointY) * depth / _FocalLengthY), depth);
  vec4 world = _VertexModelTransform * vec4(camera, 1.0);
  v_worldPos = world.xyz;
  world.xyz += normalize(_WorldSpaceCameraPos - world.xyz) * _DepthBias;
  v_cell = vec2(p);
  v_valid = valid;
  v_eyeDepth = (kv_MatrixV * world).z;
  gl_Position = kv_MatrixVP * world;
}

#fragment
in vec3 v_worldPos;
in vec2 v_cell;
in float v_valid;
in float v_eyeDepth;
out vec4 fragColor;

float GridLine(vec2 coord, float width) {
  vec2 g = abs(fract(coord - 0.5) - 0.5) / max(fwidth(coord), vec2(1e-4));
  return 1.0 - clamp(min(g.x, g.y) - width, 0.0, 1.0);
}

void main() {
  if (v_valid < 0.999) discard;
  vec3 n = normalize(cross(dFdx(v_worldPos), dFdy(v_worldPos)));
  if (dot(n, _WorldSpaceCameraPos - v_worldPos) < 0.0) n = -n;
  float light = 0.55 + 0.45 * max(dot(n, normalize(vec3(0.3, 1.0, -0.4))), 0.0);
  if (_Pattern == 4) {
    float v = clamp(round(v_eyeDepth * 500.0), 0.0, 65535.0);
    fragColor = vec4(floor(v / 256.0) / 255.0, mod(v, 256.0) / 255.0, 1.0, 1.0);
  } else if (_Pattern == 1) {
    vec3 c = floor(v_worldPos / max(_Scale, 1e-3));
    float odd = mod(c.x + c.y + c.z, 2.0);
    fragColor = vec4(mix(_Color.rgb, _SecondColor.rgb, odd) * light, _Color.a);
  } else if (_Pattern == 2) {
    // Contours sit half a band off whole heights, so that the floor lies inside a band.
    float height = v_worldPos.y / max(_Scale, 1e-3) + 0.5;
    float band = GridLine(vec2(height), 0.5);
    float level = fract(height / 8.0);
    vec3 base = mix(_Color.rgb, _SecondColor.rgb, level) * light;
    fragColor = vec4(mix(base, vec3(1.0), band * 0.8), _Color.a);
  } else if (_Pattern == 3) {
    fragColor = vec4((n * 0.5 + 0.5) * (0.6 + 0.4 * light), _Color.a);
  } else {
    // Near surfaces in _Color, far ones in _SecondColor, with the mesh's cells drawn as lines.
    float line = GridLine(v_cell / 4.0, 0.6);
    float far = clamp((v_eyeDepth - 0.5) / 4.5, 0.0, 1.0);
    vec3 tint = mix(_Color.rgb, _SecondColor.rgb, far) * light;
    fragColor = vec4(mix(tint, vec3(1.0), line * 0.7), mix(_Color.a, 0.9, line));
  }
}
