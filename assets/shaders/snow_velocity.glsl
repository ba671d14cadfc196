#shader Kelvaron/SnowVelocity
// The snow's velocity pass, drawn by the velocity simulation camera over its whole target: one
// fragment per particle. Falling flakes ease towards a slow fall with a flutter of their own;
// settled flakes stand still. While "_EmitParticles" is 1, particles without a flake ask for one
// at a steady rate; at 0 no new flakes start and the others carry on.
#include "snow_common.glsl"
uniform float _EmitParticles = 0.0;
uniform float _SpawnRate = 0.08;   // chance per second that an empty particle starts a flake
uniform float _FallSpeed = 0.8;    // metres per second
uniform float _Flutter = 0.18;     // metres per second of sideways sway

#pass Velocity
#state zwrite=off ztest=always cull=off blend=off
#fragment
out vec4 fragColor;
void main() {
  ivec2 t = ivec2(gl_FragCoord.xy);
  vec4 p = texelFetch(_PositionState, t, 0);
  vec4 v = texelFetch(_VelocityState, t, 0);
  float dt = SnowDeltaTime();
  if (p.w == 0.0) {
    bool start = _EmitParticles > 0.5 && SnowHash(t, _Time.y * 60.0) < _SpawnRate * dt;
    fragColor = start ? vec4(0.0, -_FallSpeed, 0.0, 1.0) : vec4(0.0);
    return;
  }
  if (p.w < 0.0) {
    fragColor = vec4(0.0);
    return;
  }
  float phase = SnowHash(t, 7.0) * 6.2832;
  float rate = 0.8 + 0.6 * SnowHash(t, 11.0);
  vec3 target = vec3(_Flutter * sin(_Time.y * 2.1 * rate + phase),
                     -_FallSpeed * (0.75 + 0.5 * SnowHash(t, 13.0)),
                     _Flutter * cos(_Time.y * 1.7 * rate + phase * 1.3));
  fragColor = vec4(mix(v.xyz, target, 1.0 - exp(-3.0 * dt)), 0.0);
}
