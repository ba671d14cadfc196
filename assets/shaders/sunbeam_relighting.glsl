#shader Kelvaron/SunbeamRelighting
// A sun relighting the camera image: "_LightAnchorPosition" is its screen position in pixels and
// its depth normalised between "_NormalizedDepthMin" and "_NormalizedDepthMax". Real surfaces
// near it turn warm and bright by true distance, the rest of the image dims, and beams fan out
// from the sun across the screen. "_GlobalAlphaValue" fades the whole effect in.
#include "relighting_common.glsl"
uniform vec4 _LightAnchorPosition;
uniform float _NormalizedDepthMin = 0.0;
uniform float _NormalizedDepthMax = 8.0;
uniform float _GlobalAlphaValue = 1.0;
uniform vec4 _SunColor = vec4(1.0, 0.82, 0.55, 1.0);
uniform float _SunRadius = 0.7;  // metres at which its light halves

#pass Sunbeam
#state zwrite=off ztest=always cull=off blend=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec3 image = texture(_MainTex, v_uv).rgb;
  float depth = RelightDepth(v_uv);
  vec2 sunUv = _LightAnchorPosition.xy / _ScreenParams.xy;
  float sunZ = mix(_NormalizedDepthMin, _NormalizedDepthMax, clamp(_LightAnchorPosition.z, 0.0, 1.0));
  vec3 sun = RelightViewPoint(sunUv, max(sunZ, 0.05));
  vec3 p = RelightViewPoint(v_uv, depth > 0.0 ? depth : 8.0);
  float lit = depth > 0.0 ? RelightFalloff(p, RelightNormal(p), sun, _SunRadius) : 0.0;
  vec3 relit = image * (0.45 + 2.6 * lit * _SunColor.rgb);
  // Beams: streaks by angle around the sun on screen, fading with screen distance.
  vec2 d = (v_uv - sunUv) * _ScreenParams.xy / _ScreenParams.x;
  float r = length(d);
  float angle = atan(d.y, d.x);
  float streaks = pow(0.5 + 0.5 * sin(angle * 14.0 + 0.6 * _Time.y), 6.0) *
                  (0.5 + 0.5 * sin(angle * 5.0 - 0.4 * _Time.y));
  vec3 beams = _SunColor.rgb * streaks * exp(-r / 0.45) * 0.35;
  vec3 disc = _SunColor.rgb * (exp(-r * r / 0.0012) * 1.2 + exp(-r / 0.08) * 0.25);
  vec3 colour = relit + beams + disc;
  fragColor = vec4(mix(image, colour, clamp(_GlobalAlphaValue, 0.0, 1.0)), 1.0);
}
