// Real depth from the depth textures the AR runtime fills: millimetres in the 16 bits of a 5-6-5
// texel, signed, 0 = no depth. Depth-texture coordinates follow the depth hub's conversions:
// u * (width - 1) truncated is the texel's column, so texel x covers u * (width - 1) from x to
// x + 1 and its centre sits at x + 0.5 (rows likewise).
#ifndef KV_DEPTH_DECODE
#define KV_DEPTH_DECODE 1
#include "kelvaron.glsl"

// A step between neighbouring texels larger than this fraction of the nearer depth is an edge.
#define KV_DEPTH_EDGE_STEP 0.08

// The texel's value as a signed millimetre count (the top bit set reads as negative).
float KvDecodeSignedDepthMillimetres(vec3 rgb) {
  float mm = KvDecodeDepthMillimetres(rgb);
  return mm >= 32768.0 ? mm - 65536.0 : mm;
}

float KvDepthTexelMillimetres(sampler2D depthTexture, ivec2 texel, ivec2 size) {
  texel = clamp(texel, ivec2(0), size - ivec2(1));
  return KvDecodeSignedDepthMillimetres(texelFetch(depthTexture, texel, 0).rgb);
}

// Depth pixel (x, y) at z metres as a point of depth camera space (x right, y up against the rows,
// z forward), in the order the C++ side evaluates it (depth/depth_pixel.hpp).
vec3 KvDepthPixelToCamera(vec2 pixel, float z, vec2 focalLength, vec2 principalPoint) {
  return vec3((pixel.x - principalPoint.x) * z / focalLength.x,
              -((pixel.y - principalPoint.y) * z / focalLength.y), z);
}

// Depth in metres at `depthUv`, texels decoded one by one (filtering the packed channels would
// mix bit fields). On smooth surfaces the four nearest texels are interpolated. Across a depth
// edge the sensor's smoothing leaves texels in between the near and the far surface, which
// would move the edge; there the nearest texel is taken, snapped to the nearer or the farther
// surface of its neighbourhood, whichever it is closer to, so the edge stays where it is.
// Texels without depth are left out; 0 comes back where there is no depth at all.
// The four interpolated texels are always among the nearest texel's 3 x 3 neighbourhood, so each
// of the nine is fetched and decoded once.
float KvSampleDepthMetres(sampler2D depthTexture, vec2 depthUv) {
  ivec2 size = textureSize(depthTexture, 0);
  vec2 p = clamp(depthUv, 0.0, 1.0) * vec2(size - ivec2(1)) - 0.5;  // texel centres at integers
  ivec2 centre = ivec2(floor(p + 0.5));
  float n[9];  // row-major, (dx, dy) from (-1, -1)
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      n[(dy + 1) * 3 + dx + 1] = KvDepthTexelMillimetres(depthTexture, centre + ivec2(dx, dy), size);
  float mid = n[4];
  float lowest = 1e9;
  float highest = 0.0;
  int alike = 0;  // neighbours on the same surface as the centre
  for (int k = 0; k < 9; ++k) {
    float mm = n[k];
    if (mm <= 0.0) continue;
    lowest = min(lowest, mm);
    highest = max(highest, mm);
    if (k != 4 && abs(mm - mid) < 0.25 * KV_DEPTH_EDGE_STEP * mid) ++alike;
  }
  if (highest <= 0.0) return 0.0;
  if (highest - lowest > KV_DEPTH_EDGE_STEP * lowest) {
    if (mid <= 0.0) return 0.0;
    // A texel with several alike neighbours lies on a surface of its own (one between a nearer
    // and a farther one, say); only a texel left in between by the smoothing is snapped.
    if (alike >= 3) return mid * 0.001;
    return (mid - lowest < highest - mid ? lowest : highest) * 0.001;
  }
  ivec2 base = ivec2(floor(p));
  ivec2 offset = base - centre + ivec2(1);  // base's place in the neighbourhood: 0 or 1
  vec2 f = p - vec2(base);
  // The 2 x 2 block picked by selects, not by indexing the array with `offset`: an index that
  // differs from pixel to pixel costs the software rasteriser a gather per element.
  bool right = offset.x == 1, down = offset.y == 1;
  float block[4] = float[4](down ? (right ? n[4] : n[3]) : (right ? n[1] : n[0]),
                            down ? (right ? n[5] : n[4]) : (right ? n[2] : n[1]),
                            down ? (right ? n[7] : n[6]) : (right ? n[4] : n[3]),
                            down ? (right ? n[8] : n[7]) : (right ? n[5] : n[4]));
  float sum = 0.0;
  float weights = 0.0;
  for (int dy = 0; dy <= 1; ++dy) {
    for (int dx = 0; dx <= 1; ++dx) {
      float mm = block[dy * 2 + dx];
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

#endif
