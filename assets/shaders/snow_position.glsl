#shader Kelvaron/SnowPosition
// The snow's position pass, drawn by the position simulation camera after the velocity pass.
// A requested flake starts somewhere in the main camera's view, in front of the real surface
// there and up to 0.6 m above. A falling flake moves by its velocity; where it reaches the real
// depth seen at its screen point it settles, placed on that real surface along its line of sight.
// A flake that is already well behind the real depth there has passed behind a nearer object
// rather than met it, and falls on, hidden. A falling flake that leaves the view sideways or
// downwards vanishes (nothing there to land on is known); above the view it falls on. Old falling
// flakes and long-settled ones vanish.
#include "snow_common.glsl"
uniform sampler2D _CurrentDepthTexture;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;
uniform float _FallLifetime = 4.5;     // seconds: longer than any fall into view takes
uniform float _SettledLifetime = 45.0;  // seconds
uniform float _LandingDepth = 0.15;     // metres behind the real depth that still count as meeting it

#pass Position
#state zwrite=off ztest=always cull=off blend=off
#fragment
out vec4 fragColor;

// Real depth (metres, 0 for none) at a world point's screen position; viewZ its view depth;
// outOfView whether it lies outside the view other than above it.
float RealDepthAt(vec3 world, out float viewZ, out bool outOfView) {
  viewZ = (_ParticleCameraViewMatrix * vec4(world, 1.0)).z;
  vec4 clip = _ParticleCameraViewProjectionMatrix * vec4(world, 1.0);
  outOfView = clip.w <= 1e-4;
  if (outOfView) return 0.0;
  vec2 ndc = clip.xy / clip.w;
  outOfView = abs(ndc.x) > 1.0 || ndc.y < -1.0;
  if (outOfView || ndc.y > 1.0) return 0.0;
  vec2 depthUv = KvDepthUv(ndc * 0.5 + 0.5, _UvTopLeftRight, _UvBottomLeftRight);
  return KvSampleDepthMetres(_CurrentDepthTexture, depthUv);
}

void main() {
  ivec2 t = ivec2(gl_FragCoord.xy);
  vec4 p = texelFetch(_PositionState, t, 0);
  vec4 v = texelFetch(_VelocityState, t, 0);
  float dt = SnowDeltaTime();
  vec3 eye = SnowCameraPosition();
  if (p.w == 0.0) {
    if (v.w < 0.5) {
      fragColor = vec4(0.0);
      return;
    }
    // A point on the line of sight through a random screen point, short of the real surface.
    vec2 ndc = vec2(SnowHash(t, _Time.y * 60.0 + 1.0), SnowHash(t, _Time.y * 60.0 + 2.0)) * 1.9 - 0.95;
    vec4 far = inverse(_ParticleCameraViewProjectionMatrix) * vec4(ndc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - eye);
    vec3 forward = normalize(inverse(_ParticleCameraViewMatrix)[2].xyz);
    vec2 depthUv = KvDepthUv(ndc * 0.5 + 0.5, _UvTopLeftRight, _UvBottomLeftRight);
    float real = KvSampleDepthMetres(_CurrentDepthTexture, depthUv);
    if (real <= 0.0) real = 3.0;
    float z = mix(min(0.9, real * 0.5), real * 0.97, SnowHash(t, _Time.y * 60.0 + 3.0));
    vec3 start = eye + dir * (z / max(dot(dir, forward), 0.1));
    start.y += SnowHash(t, _Time.y * 60.0 + 4.0) * 0.6;
    fragColor = vec4(start, 1e-4);
    return;
  }
  if (p.w < 0.0) {
    float lain = p.w - dt;
    fragColor = -lain > _SettledLifetime ? vec4(0.0) : vec4(p.xyz, lain);
    return;
  }
  vec3 next = p.xyz + v.xyz * dt;
  float viewZ;
  bool below;
  float real = RealDepthAt(next, viewZ, below);
  // Out of view, except above it (whence it may fall into view), a flake has nothing to land on.
  if (below) {
    fragColor = vec4(0.0);
    return;
  }
  if (real > 0.0 && viewZ >= real && viewZ - real < _LandingDepth) {
    fragColor = vec4(eye + (next - eye) * (real / viewZ), -1e-4);
    return;
  }
  float age = p.w + dt;
  fragColor = age > _FallLifetime ? vec4(0.0) : vec4(next, age);
}
