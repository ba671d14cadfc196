#shader Kelvaron/SnowParticles
// Draws the snow: each quad of the particle mesh finds its particle through its UV (the
// lower-left corner of the particle's texel), faces the camera at the particle's position and
// shows a soft flake; quads of particles without a flake fall outside the view. The quad's size
// is the mesh's edge times the object's scale. Flakes behind the real surface seen at their
// pixel are hidden, so falling snow passes behind furniture: a flake, a few pixels wide, is
// judged whole by the real depth under its centre, read once per corner rather than per pixel.
#queue Transparent
#include "depth_decode.glsl"
uniform sampler2D _PositionState;
uniform sampler2D _CurrentDepthTexture;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;
uniform vec4 _Color = vec4(1.0, 1.0, 1.0, 0.9);

#pass Flakes
#state blend=alpha zwrite=off ztest=lequal cull=off
#vertex
layout(location = 0) in vec3 kv_Position;
layout(location = 2) in vec2 kv_UV;
out vec2 v_corner;
out float v_settled;
out float v_viewZ;
flat out float v_realDepth;
void main() {
  ivec2 size = textureSize(_PositionState, 0);
  ivec2 texel = clamp(ivec2(floor(kv_UV * vec2(size) + 0.5)), ivec2(0), size - 1);
  vec4 p = texelFetch(_PositionState, texel, 0);
  v_corner = sign(kv_Position.xy);
  v_settled = p.w < 0.0 ? 1.0 : 0.0;
  if (p.w == 0.0) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    v_viewZ = 0.0;
    v_realDepth = 0.0;
    return;
  }
  float scale = length(kv_ObjectToWorld[0].xyz);
  vec4 view = kv_MatrixV * vec4(p.xyz, 1.0);
  // Settled flakes come a little towards the camera, so the surface they lie on never hides them.
  view.xyz -= normalize(view.xyz) * 0.02 * v_settled;
  // Close to the lens a flake would fill the view: no flake looks wider than about a degree.
  float flake = min(scale * (1.0 + 0.3 * v_settled), 0.015 * max(view.z, 0.0) / 0.5);
  vec4 centre = kv_MatrixP * view;
  vec2 screenUv = centre.xy / max(centre.w, 1e-6) * 0.5 + 0.5;
  v_realDepth = KvSampleDepthMetres(_CurrentDepthTexture,
                                    KvDepthUv(screenUv, _UvTopLeftRight, _UvBottomLeftRight));
  view.xy += kv_Position.xy * flake;
  v_viewZ = view.z;
  gl_Position = kv_MatrixP * view;
}
#fragment
in vec2 v_corner;
in float v_settled;
in float v_viewZ;
flat in float v_realDepth;
out vec4 fragColor;
void main() {
  float r = length(v_corner);
  float alpha = 1.0 - smoothstep(0.45, 1.0, r);
  if (alpha <= 0.01) discard;
  if (v_realDepth > 0.0 && v_viewZ > v_realDepth + 0.06) discard;
  vec3 colour = mix(vec3(0.92, 0.95, 1.0), vec3(1.0), v_settled);
  fragColor = vec4(colour * _Color.rgb, alpha * _Color.a);
}
