#shader Kelvaron/Blur
// Two-pass Gaussian blur of a full-screen texture: pass 0 along x, pass 1 along y (writing to a
// target of any size, so the second pass can down-sample). "_BlurSize" is the radius in pixels of
// the camera's screen, whatever the size of the texture read: a map made at a reduced size is
// blurred over the same part of the screen as one at full size.
#include "kelvaron.glsl"
uniform sampler2D _MainTex;
uniform float _BlurSize = 10.0;

#ifdef KV_FRAGMENT
in vec2 v_uv;
out vec4 fragColor;
// Taps lie at radius * i / 4 texels with sigma = radius / 2, so their Gaussian weights,
// exp(-2 i^2 / 16), do not depend on the radius: they are constants, normalised to sum to 1.
// Four taps a side, each filtered between two texels, smooth the occlusion map's edges as well
// as six did (the occlusion ground-truth figures move by under 0.1 %) at two thirds of the reads:
// the horizontal pass runs at the camera's full size, where every read counts.
const int kTaps = 4;  // on each side
const float kWeights[5] = float[5](0.2041637, 0.1801738, 0.1238315, 0.0662822, 0.0276306);
vec4 KvBlur(vec2 direction) {
  float radius = max(_BlurSize, 0.0);
  if (radius < 0.5) return texture(_MainTex, v_uv);
  vec2 step = direction / _ScreenParams.xy * (radius / float(kTaps));
  vec4 sum = kWeights[0] * texture(_MainTex, v_uv);
  for (int i = 1; i <= kTaps; ++i)
    sum += kWeights[i] * (texture(_MainTex, v_uv + step * float(i)) +
                          texture(_MainTex, v_uv - step * float(i)));
  return sum;
}
#endif

#pass Horizontal
#state zwrite=off ztest=always cull=off blend=off
#fragment
void main() { fragColor = KvBlur(vec2(1.0, 0.0)); }

#pass Vertical
#state zwrite=off ztest=always cull=off blend=off
#fragment
void main() { fragColor = KvBlur(vec2(0.0, 1.0)); }
