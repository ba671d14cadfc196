#shader Kelvaron/Blur
// Two-pass Gaussian blur of a full-screen texture: pass 0 along x, pass 1 along y (writing to a
// target of any size, so the second pass can down-sample). "_BlurSize" is the radius in texels of
// the texture read; both passes use it.
uniform sampler2D _MainTex;
uniform float _BlurSize = 10.0;

#ifdef KV_FRAGMENT
in vec2 v_uv;
out vec4 fragColor;
// Taps lie at radius * i / 6 texels with sigma = radius / 2, so their Gaussian weights,
// exp(-2 i^2 / 36), do not depend on the radius: they are constants, normalised to sum to 1.
const int kTaps = 6;  // on each side
const float kWeights[7] = float[7](0.1370228, 0.1296180, 0.1097193, 0.0831085, 0.0563318,
                                   0.0341669, 0.0185440);
vec4 KvBlur(vec2 direction) {
  float radius = max(_BlurSize, 0.0);
  if (radius < 0.5) return texture(_MainTex, v_uv);
  vec2 step = direction / vec2(textureSize(_MainTex, 0)) * (radius / float(kTaps));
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
