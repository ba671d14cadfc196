#shader Kelvaron/DepthPulse
// The depth pulse: the depth-mesh grid placed by the live depth image in the camera's view space
// (_ScreenRotation turns the depth camera to the screen), lit in a band _PulseWidth metres wide at
// _PulseDepth metres, fading out between _StartFadingDepth and _MaximumPulseDepth. Added to the
// image, so everything outside the band stays as the camera shows it.
#queue Transparent
#include "depth_grid_vertex.glsl"
uniform float _PulseWidth = 0.4;
uniform float _PulseDepth;
uniform float _MaximumPulseDepth = 7.0;
uniform float _StartFadingDepth = 6.0;
uniform mat4 _ScreenRotation;
uniform vec4 _Color = vec4(0.35, 0.95, 1.0, 1.0);

#pass Main
#state blend=additive zwrite=off ztest=always cull=off
#vertex
out float v_depth;
out float v_valid;
void main() {
  ivec2 pixel;
  float valid;
  vec3 camera = KvDepthGridCameraPoint(pixel, valid);
  v_depth = camera.z;
  v_valid = valid;
  gl_Position = kv_MatrixP * (_ScreenRotation * vec4(camera, 1.0));
}

#fragment
in float v_depth;
in float v_valid;
out vec4 fragColor;
void main() {
  if (v_valid < 0.999) discard;
  float halfWidth = max(_PulseWidth * 0.5, 1e-3);
  float offset = _PulseDepth - v_depth;  // the band's leading edge is sharp, its trail soft
  float band = offset >= 0.0 ? 1.0 - smoothstep(0.0, 2.0 * halfWidth, offset)
                             : 1.0 - smoothstep(0.0, 0.25 * halfWidth, -offset);
  float fade = 1.0 - smoothstep(_StartFadingDepth, max(_MaximumPulseDepth, _StartFadingDepth + 1e-3),
                                v_depth);
  float glow = band * fade;
  if (glow <= 0.002) discard;
  fragColor = vec4(_Color.rgb * glow, 1.0);
}
