// Shared by the snow's simulation passes. Each particle is one texel of two state textures:
//   position: xyz world position (metres), w = 0 no flake, > 0 falling (its age in seconds),
//             < 0 settled on a real surface (minus the seconds it has lain there);
//   velocity: xyz metres per second, w = 1 asks the position pass to give the flake a place.
// The simulation cameras render these passes, so the main camera's values come from the
// particle globals, never from the built-in camera matrices.
#ifndef KV_SNOW_COMMON
#define KV_SNOW_COMMON 1
#include "depth_decode.glsl"

uniform mat4 _ParticleCameraViewMatrix;
uniform mat4 _ParticleCameraViewProjectionMatrix;
uniform float _ParticleCameraNear;
uniform float _ParticleCameraFar;
uniform vec4 _DepthIntrinsics;  // depth image width, height, focal length x, y
uniform float _DeltaTime;
uniform sampler2D _PositionState;
uniform sampler2D _VelocityState;

// A hash of a texel and a seed to 0..1.
float SnowHash(ivec2 texel, float seed) {
  uint h = uint(texel.x) * 1973u + uint(texel.y) * 9277u + uint(seed) * 26699u;
  h = (h ^ 61u) ^ (h >> 16u);
  h *= 9u;
  h ^= h >> 4u;
  h *= 0x27d4eb2du;
  h ^= h >> 15u;
  return float(h & 0xffffffu) / 16777216.0;
}

vec3 SnowCameraPosition() { return inverse(_ParticleCameraViewMatrix)[3].xyz; }

// Frame time, bounded so a long frame cannot throw flakes through surfaces.
float SnowDeltaTime() { return clamp(_DeltaTime, 0.0, 0.1); }

#endif
