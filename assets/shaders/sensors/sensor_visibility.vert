// Visibility pass (built twice: with KV_ROUND for the round shapes, without for flat surfaces).
// Boxes, planes and meshes are drawn as their world-space triangles; spheres and cylinders as a
// box about them (instanced, one per shape) whose fragments cast the pixel's ray at the shape.
// Positions go through the view's pixel intrinsics with row 0 at the bottom of the window, so
// that read-back rows come out top row first, and reversed depth (near / z, infinite far) for a
// float depth buffer that keeps its precision at any distance.
layout(location = 0) in vec3 a_position;  // world
layout(location = 1) in int a_surface;

uniform vec2 u_size;  // image size in pixels
uniform float u_near;
layout(std430, binding = 4) readonly buffer RoundShapes { int roundShapes[]; };

flat out int v_surface;
flat out int v_kind;

// The 36 corners of a cube's 12 triangles, from gl_VertexID.
vec3 CubeCorner(int i) {
  const int faces[36] = int[36](0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3);
  int c = faces[i];
  return vec3((c & 1) != 0 ? 1.0 : -1.0, (c & 2) != 0 ? 1.0 : -1.0, (c & 4) != 0 ? 1.0 : -1.0);
}

void main() {
#ifdef KV_ROUND
  int index = roundShapes[gl_InstanceID];
  Surface s = surfaces[index];
  // A little larger than the shape, so that pixels at its outline are never left out.
  vec3 extent = s.extent.xyz * 1.02 + vec3(2e-3);
  vec3 world = s.center.xyz + Rotation(s) * (CubeCorner(gl_VertexID) * extent);
  v_surface = index;
#else
  vec3 world = a_position;
  v_surface = a_surface;
#endif
  v_kind = surfaces[v_surface].kind.x;
  vec3 v = transpose(u_rotation) * (world - u_origin);
  // Window x = fx X / Z + cx + 0.5, row = cy - fy Y / Z (window y = row + 0.5).
  float x = (2.0 * (u_focal.x * v.x + (u_principal.x + 0.5) * v.z)) / u_size.x - v.z;
  float y = (2.0 * ((u_principal.y + 0.5) * v.z - u_focal.y * v.y)) / u_size.y - v.z;
  gl_Position = vec4(x, y, u_near, v.z);
}
