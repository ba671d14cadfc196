#shader Kelvaron/MipmapBlur
// Blur by depth from the mip levels of the rendered frame: the further a pixel's real depth lies
// from the focus depth, the coarser the level it reads (a few offset reads smooth the blocks).
// Render modes 0 to 2 as in depth_blur_common.glsl.
#include "depth_blur_common.glsl"
uniform float _MaxMipLevel = 4.5;

#pass MipmapBlur
#state zwrite=off ztest=always cull=off blend=off
#vertex
#include "depth_blur_vertex.glsl"
#fragment
in vec2 v_uv;
flat in float v_focusDepth;
out vec4 fragColor;
void main() {
  float depth = BlurSceneDepth(v_uv);
  float blur = Blurriness(depth, v_focusDepth);
  float lod = blur * _MaxMipLevel;
  vec2 spread = exp2(lod) * 0.5 / vec2(textureSize(_MainTex, 0));
  vec3 colour = 0.25 * (textureLod(_MainTex, v_uv + vec2(spread.x, spread.y), lod).rgb +
                        textureLod(_MainTex, v_uv + vec2(-spread.x, spread.y), lod).rgb +
                        textureLod(_MainTex, v_uv + vec2(spread.x, -spread.y), lod).rgb +
                        textureLod(_MainTex, v_uv + vec2(-spread.x, -spread.y), lod).rgb);
  if (blur <= 0.0) colour = textureLod(_MainTex, v_uv, 0.0).rgb;
  if (_GreyscalePheripheral != 0) colour = Greyscale(colour, blur);
  colour = mix(colour, vec3(1.0), FocusRing(v_uv));
  fragColor = vec4(colour, 1.0);
}
