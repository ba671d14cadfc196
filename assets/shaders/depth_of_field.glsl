#shader Kelvaron/DepthOfField
// Depth of field over the camera image: each pixel gathers its neighbourhood over a disc whose
// radius grows with the distance of its real depth from the focus depth. Render modes 0 to 2 blur
// (the focus found by mode, see depth_blur_common.glsl), 3 shows the depth map, 4 the plain image.
#include "depth_blur_common.glsl"

#pass DepthOfField
#state zwrite=off ztest=always cull=off blend=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec4 image = texture(_MainTex, v_uv);
  float depth = BlurSceneDepth(v_uv);
  if (_RenderMode == 4) {
    fragColor = image;
    return;
  }
  if (_RenderMode == 3) {
    fragColor = vec4(depth > 0.0 ? DepthColour(depth) : KvNoDepthColour(image.rgb), 1.0);
    return;
  }
  float blur = Blurriness(depth, BlurFocusDepth());
  float radius = blur * 0.032 * _ScreenParams.x;  // pixels
  vec3 sum = image.rgb;
  float weights = 1.0;
  if (radius > 0.75) {
    vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    const int taps = 28;
    for (int i = 1; i <= taps; ++i) {
      float r = sqrt(float(i) / float(taps)) * radius;
      float a = float(i) * 2.39996;  // golden angle: an even spiral over the disc
      sum += texture(_MainTex, v_uv + vec2(cos(a), sin(a)) * r * texel).rgb;
      weights += 1.0;
    }
  }
  vec3 colour = sum / weights;
  if (_GreyscalePheripheral != 0) colour = Greyscale(colour, blur);
  colour = mix(colour, vec3(1.0), FocusRing(v_uv));
  fragColor = vec4(colour, image.a);
}
