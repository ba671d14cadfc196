#shader Kelvaron/DepthOfField
// Depth of field over the camera image: each pixel gathers its neighbourhood over a disc whose
// radius grows with the distance of its real depth from the focus depth. Render modes 0 to 2 blur
// (the focus found by mode, see depth_blur_common.glsl), 3 shows the depth map, 4 the plain image.
// The gather, dear and smooth, runs at a reduced size (pass Reduced, drawn first by the camera
// material effect into "_ReducedTex": the gathered colour, and in alpha how blurred the pixel
// is; in render mode 3 the depth map); pass DepthOfField, at full size, keeps in-focus pixels
// sharp and draws the focus ring. (The software rasteriser runs both sides of a branch, so the
// full-size pass holds nothing dear behind a mode.)
#include "depth_blur_common.glsl"
uniform sampler2D _ReducedTex;

#pass DepthOfField
#state zwrite=off ztest=always cull=off blend=off
#vertex
#include "depth_blur_vertex.glsl"
#fragment
in vec2 v_uv;
flat in float v_focusDepth;
out vec4 fragColor;
void main() {
  vec4 image = texture(_MainTex, v_uv);
  vec4 gathered = texture(_ReducedTex, v_uv);
  if (_RenderMode == 4) {
    fragColor = image;
    return;
  }
  if (_RenderMode == 3) {
    fragColor = vec4(gathered.rgb, 1.0);
    return;
  }
  float blur = gathered.a;
  // A disc under a pixel across is no blur: there the pixel stays as sharp as it was.
  float radius = blur * 0.032 * _ScreenParams.x;  // pixels
  vec3 colour = mix(image.rgb, gathered.rgb, smoothstep(0.75, 1.5, radius));
  if (_GreyscalePheripheral != 0) colour = Greyscale(colour, blur);
  colour = mix(colour, vec3(1.0), FocusRing(v_uv));
  fragColor = vec4(colour, image.a);
}

#pass Reduced
#state zwrite=off ztest=always cull=off blend=off
#vertex
#include "depth_blur_vertex.glsl"
#fragment
in vec2 v_uv;
flat in float v_focusDepth;
out vec4 fragColor;
// The gather's taps on the unit disc: tap i at radius sqrt(i / 28) and angle i times the golden
// angle (2.39996), an even spiral; constants, so no pixel works out a root, sine and cosine per tap.
const int kTaps = 28;
const vec2 kSpiral[kTaps] = vec2[kTaps](
    vec2(-0.1393492, 0.1276561), vec2(0.0233638, -0.2662381), vec2(0.1991609, 0.2597649),
    vec2(-0.3721876, -0.0658298), vec2(0.3565480, -0.2268148), vec2(-0.1201648, 0.4470415),
    vec2(-0.2304635, -0.4437190), vec2(0.5020931, 0.1833489), vec2(-0.5240484, 0.2163374),
    vec2(0.2532789, -0.5412879), vec2(0.1876073, 0.5980473), vec2(-0.5664264, -0.3282264),
    vec2(0.6654862, -0.1463346), vec2(-0.4066518, 0.5784759), vec2(-0.0940954, -0.7258515),
    vec2(0.5780455, 0.4871263), vec2(-0.7785266, 0.0322373), vec2(0.5682950, -0.5655952),
    vec2(-0.0379999, 0.8228775), vec2(-0.5415400, -0.6488607), vec2(0.8582991, 0.1154237),
    vec2(-0.7275772, 0.5063060), vec2(0.1988562, -0.8842425), vec2(0.4603623, 0.8032493),
    vec2(-0.9002332, -0.2871189), vec2(0.8747355, -0.4042391), vec2(-0.3790255, 0.9058838),
    vec2(-0.3385374, -0.9409529));
void main() {
  float depth = BlurSceneDepth(v_uv);
  vec3 image = texture(_MainTex, v_uv).rgb;
  if (_RenderMode == 3) {  // the depth map, smooth as the depth image is coarse
    fragColor = vec4(depth > 0.0 ? DepthColour(depth) : KvNoDepthColour(image), 1.0);
    return;
  }
  float blur = Blurriness(depth, v_focusDepth);
  float radius = blur * 0.032 * _ScreenParams.x;  // pixels of the full-size frame
  vec3 sum = image;
  float weights = 1.0;
  if (radius > 0.75) {
    vec2 scale = radius / vec2(textureSize(_MainTex, 0));
    for (int i = 0; i < kTaps; ++i) sum += texture(_MainTex, v_uv + kSpiral[i] * scale).rgb;
    weights += float(kTaps);
  }
  fragColor = vec4(sum / weights, blur);
}
