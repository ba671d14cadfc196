#shader Kelvaron/ARBackground
// The camera image as the background: each screen point shows the camera texture where the
// display-UV corners put it. Drawn behind everything, without touching depth. The pipeline works
// on display-encoded colour, like the camera image, so no gamma conversion is needed here.
#queue Background
#include "depth_decode.glsl"
uniform sampler2D _MainTex;
uniform vec4 _UvTopLeftRight;
uniform vec4 _UvBottomLeftRight;
uniform float _Brightness = 1.0;

#pass Background
#state zwrite=off ztest=always cull=off
#vertex
#include "background_vertex.glsl"
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec2 uv = KvDepthUv(v_uv, _UvTopLeftRight, _UvBottomLeftRight);
  vec3 colour = texture(_MainTex, uv).rgb;
  fragColor = vec4(colour * _Brightness, 1.0);
}
