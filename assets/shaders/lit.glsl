// Diffuse and specular lighting from the scene's lights over a colour and texture.
#include "kelvaron.glsl"
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color = vec4(1.0);
uniform float _Glossiness = 0.3;

#pass Main
#fragment
in vec2 v_uv;
in vec4 v_color;
in vec3 v_worldPos;
in vec3 v_worldNormal;
out vec4 fragColor;
void main() {
  vec4 albedo = texture(_MainTex, v_uv * _MainTex_ST.xy + _MainTex_ST.zw) * _Color * v_color;
  vec3 n = gl_FrontFacing ? v_worldNormal : -v_worldNormal;
  fragColor = vec4(KvLighting(albedo.rgb, v_worldPos, n, _Glossiness), albedo.a);
}
