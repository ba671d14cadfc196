// One triangle over the whole image, at the depth that stands for the pass's kind of surface, so
// that the early depth test (equal) leaves the shading of each pixel to its own kind's pass.
uniform float u_kindDepth;

void main() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? 3.0 : -1.0, (gl_VertexID & 2) != 0 ? 3.0 : -1.0);
  gl_Position = vec4(p, u_kindDepth, 1.0);
}
