// Real depth from the depth textures the AR runtime fills: millimetres in the 16 bits of a 5-6-5
// texel, signed, 0 = no depth. Depth-texture coordinates follow the runtime's convention: texel
// column x sits at u = x / (width - 1), row y at v = y / (height - 1).
#ifndef KV_DEPTH_DECODE
#define KV_DEPTH_DECODE 1
#include "kelvaron.glsl"

// The texel's value as a signed millimetre count (the top bit set reads as negative).
float KvDecodeSignedDepthMillimetres(vec3 rgb) {
  float mm = KvDecodeDepthMillimetres(rgb);
  return mm >= 32768.0 ? mm - 65536.0 : mm;
}

// Depth in metres at `depthUv`, interpolated between the four nearest texels after decoding each:
// filtering the packed channels would mix bit fields. Texels without depth are left out, so 0
// comes back only where none of the four has depth.
float KvSampleDepthMetres(sampler2D depthTexture, vec2 depthUv) {
  ivec2 size = textureSize(depthTexture, 0);
  vec2 p = clamp(depthUv, 0.0, 1.0) * vec2(size - ivec2(1));
  ivec2 base = ivec2(floor(p));
  vec2 f = p - vec2(base);
  float sum = 0.0;
  float weights = 0.0;
  for (int dy = 0; dy <= 1; ++dy) {
    for (int dx = 0; dx <= 1; ++dx) {
      ivec2 texel = clamp(base + ivec2(dx, dy), ivec2(0), size - ivec2(1));
      float mm = KvDecodeSignedDepthMillimetres(texelFetch(depthTexture, texel, 0).rgb);
      float w = (dx == 1 ? f.x : 1.0 - f.x) * (dy == 1 ? f.y : 1.0 - f.y);
      if (mm > 0.0) {
        sum += w * mm;
        weights += w;
      }
    }
  }
  return weights > 1e-4 ? sum / weights * 0.001 : 0.0;
}

// Distance along the view axis of the virtual surface whose window depth is `d` at screen UV
// `screenUv`, through the camera's inverse projection (any projection, the AR runtime's too).
float KvEyeDepthFromWindowDepth(vec2 screenUv, float d) {
  vec4 view = kv_MatrixInvP * vec4(screenUv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
  return view.z / view.w;
}

// A texture coordinate in the runtime's convention (u = column / (width - 1)) as a GL one.
vec2 KvTexelCentreUv(vec2 uv, ivec2 size) {
  return (uv * vec2(size - ivec2(1)) + 0.5) / vec2(size);
}

#endif
