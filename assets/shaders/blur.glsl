#shader Kelvaron/Blur
// Two-pass Gaussian blur of a full-screen texture: pass 0 along x, pass 1 along y (writing to a
// target of any size, so the second pass can down-sample). "_BlurSize" is the radius in texels of
// the texture read; both passes use it.
uniform sampler2D _MainTex;
uniform float _BlurSize = 10.0;

#ifdef KV_FRAGMENT
in vec2 v_uv;
out vec4 fragColor;
vec4 KvBlur(vec2 direction) {
  float radius = max(_BlurSize, 0.0);
  if (radius < 0.5) return texture(_MainTex, v_uv);
  vec2 step = direction / vec2(textureSize(_MainTex, 0));
  const int taps = 6;  // on each side
  float sigma = radius * 0.5;
  vec4 sum = vec4(0.0);
  float weights = 0.0;
  for (int i = -taps; i <= taps; ++i) {
    float x = radius * float(i) / float(taps);
    float w = exp(-0.5 * x * x / (sigma * sigma));
    sum += w * texture(_MainTex, v_uv + step * x);
    weights += w;
  }
  return sum / weights;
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
