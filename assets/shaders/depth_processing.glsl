#shader Kelvaron/DepthProcessing
// Depth image to world-space vertices for the depth mesh collider: one thread per mesh vertex
// (x, y) in 8 x 8 groups, reading depth pixel (x * DepthPixelSkippingX, y * DepthPixelSkippingY),
// reprojected as the depth hub reprojects (x right, y up against the rows, z forward) and placed by
// ModelTransform. Vertices are written as three floats each.
//
// Pixels without depth take the mean of the valid pixels within four pixels, else the farthest
// range, so that holes never pull vertices onto the camera. With ExtendEdges, border vertices
// reach outwards (camera-space x and y scaled by 1 + EdgeExtensionOffset) and towards the camera
// (depth scaled by 1 + EdgeExtensionDepthOffset): a lip that keeps bodies from rolling off the
// mesh at the edges of the view.
#compute
#include "depth_decode.glsl"

uniform sampler2D depthTex;
uniform int DepthWidth;
uniform int DepthHeight;
uniform float PrincipalX;
uniform float PrincipalY;
uniform float FocalLengthX;
uniform float FocalLengthY;
// The collider sets every uniform; the defaults are its settings' defaults, for dispatches that
// leave them out.
uniform int DepthPixelSkippingX = 2;
uniform int DepthPixelSkippingY = 2;
uniform int MeshWidth;
uniform int MeshHeight;
uniform bool ExtendEdges;
uniform float EdgeExtensionOffset = 0.5;
uniform float EdgeExtensionDepthOffset = -0.5;
uniform mat4 ModelTransform;

layout(std430) buffer vertexBuffer { float vertexData[]; };

const float kFallbackDepthMetres = 8.0;

// Negative millimetres count as no depth.
float DepthAt(ivec2 p) {
  float mm = KvDepthTexelMillimetres(depthTex, p, textureSize(depthTex, 0));
  return mm > 0.0 ? mm * 0.001 : 0.0;
}

float FilledDepthAt(ivec2 p) {
  float z = DepthAt(p);
  if (z > 0.0) return z;
  float sum = 0.0;
  float count = 0.0;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      float d = DepthAt(p + ivec2(dx, dy));
      if (d > 0.0) {
        sum += d;
        count += 1.0;
      }
    }
  return count > 0.0 ? sum / count : kFallbackDepthMetres;
}

#kernel VertexFromDepth
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
void main() {
  int x = int(gl_GlobalInvocationID.x);
  int y = int(gl_GlobalInvocationID.y);
  if (x >= MeshWidth || y >= MeshHeight) return;
  ivec2 pixel = ivec2(x * DepthPixelSkippingX, y * DepthPixelSkippingY);
  float z = FilledDepthAt(pixel);
  vec3 camera = KvDepthPixelToCamera(vec2(pixel), z, vec2(FocalLengthX, FocalLengthY),
                                     vec2(PrincipalX, PrincipalY));
  bool border = x == 0 || y == 0 || x == MeshWidth - 1 || y == MeshHeight - 1;
  if (ExtendEdges && border) {
    camera.xy *= 1.0 + EdgeExtensionOffset;
    camera.z *= 1.0 + EdgeExtensionDepthOffset;
  }
  vec3 world = (ModelTransform * vec4(camera, 1.0)).xyz;
  int i = (y * MeshWidth + x) * 3;
  vertexData[i] = world.x;
  vertexData[i + 1] = world.y;
  vertexData[i + 2] = world.z;
}
