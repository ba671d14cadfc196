#shader Kelvaron/MipmapBlur
// Blur by depth from the mip levels of the rendered frame: the further a pixel's real depth lies
// from the focus depth, the coarser the level it reads (a few offset reads smooth the blocks).
// Render modes 0 to 2 as in depth_blur_common.glsl.
// The reads, smooth but dear, run at half size (pass Reduced, drawn first into "_ReducedTex":
// the blurred colour, and in alpha how blurred the pixel is); pass MipmapBlur, at full size,
// keeps in-focus pixels sharp and draws the focus ring.
#include "depth_blur_common.glsl"
uniform float _MaxMipLevel = 4.5;
uniform sampler2D _ReducedTex;

#pass MipmapBlur
#state zwrite=off ztest=always cull=off blend=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec4 reduced = texture(_ReducedTex, v_uv);
  float blur = reduced.a;
  // The frame is the target's size: its own pixel, unfiltered.
  vec3 sharp = texelFetch(_MainTex, ivec2(gl_FragCoord.xy), 0).rgb;
  // Up to about the first mip level the frame's own pixels fade into the blurred ones.
  vec3 colour = mix(sharp, reduced.rgb, smoothstep(0.0, 1.0 / _MaxMipLevel, blur));
  if (_GreyscalePheripheral != 0) colour = Greyscale(colour, blur);
  colour = mix(colour, vec3(1.0), FocusRing(v_uv));
  fragColor = vec4(colour, 1.0);
}

#pass Reduced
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
  fragColor = vec4(colour, blur);
}
