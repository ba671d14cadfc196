// A plain full-screen copy of "_MainTex".
uniform sampler2D _MainTex;

#pass Copy
#state ztest=always zwrite=off cull=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv); }
