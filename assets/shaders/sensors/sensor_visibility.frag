// Visibility pass: which surface (and, on a mesh, which of its triangles) each pixel sees first,
// and which shading pass draws it.
// A round shape's fragments cast the pixel's ray at the shape and write the depth of the hit;
// triangles keep their rasterised depth, exact for a flat face.
flat in int v_surface;
flat in int v_kind;
uniform int u_meshTriangles;  // 1 while a mesh is drawn: its fragments name their triangle
uniform float u_near;

layout(location = 0) out ivec4 o_id;

void main() {
#ifdef KV_ROUND
  vec3 dir = normalize(u_rotation * PixelRay(gl_FragCoord.xy));
  float t = ShapeT(surfaces[v_surface], dir);
  if (isinf(t)) discard;
  gl_FragDepth = u_near / (t * dot(dir, u_rotation[2]));
  o_id = ivec4(v_surface, -1, v_kind, 0);
#else
  o_id = ivec4(v_surface, u_meshTriangles != 0 ? gl_PrimitiveID : -1, v_kind, 0);
#endif
}
