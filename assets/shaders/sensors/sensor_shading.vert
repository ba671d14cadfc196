// One triangle over the whole image (the pass's scissor box keeps to its surface's part), at the
// depth that stands for the pass's surface, so that the early depth test (equal) leaves the
// shading of each pixel to its own surface's pass.
uniform float u_surfaceDepth;

void main() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? 3.0 : -1.0, (gl_VertexID & 2) != 0 ? 3.0 : -1.0);
  gl_Position = vec4(p, u_surfaceDepth, 1.0);
}
