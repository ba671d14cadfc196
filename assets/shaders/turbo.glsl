// The Turbo colour map by polynomial, as the depth effects colour distances: x = 0 near (dark red
// end of the polynomial) to 1 far, the same ramp as the program's ColorRampGenerator.Turbo.
#ifndef KV_TURBO
#define KV_TURBO 1
vec3 KvTurbo(float x) {
  float t = 1.0 - clamp(x, 0.0, 1.0);
  const vec4 r4 = vec4(0.13572139, 4.6153927, -42.660324, 132.13109);
  const vec4 g4 = vec4(0.09140261, 2.1941884, 4.8429666, -14.185034);
  const vec4 b4 = vec4(0.1066733, 12.641946, -60.582047, 110.36277);
  const vec2 r2 = vec2(-152.9424, 59.28638);
  const vec2 g2 = vec2(4.2772985, 2.829566);
  const vec2 b2 = vec2(-89.90311, 27.34825);
  vec4 p = vec4(1.0, t, t * t, t * t * t);
  vec2 q = p.zw * p.z;
  return vec3(dot(p, r4) + dot(q, r2), dot(p, g4) + dot(q, g2), dot(p, b4) + dot(q, b2));
}
#endif
