#shader Hidden/ShadowCaster
// Shadow maps: the distance of the nearest caster along the light's view axis, in metres
// (kv_MatrixV is the light's view while the maps are drawn). Both faces cast.
#include "kelvaron.glsl"

#pass Caster
#state cull=off
#fragment
in vec3 v_worldPos;
out vec4 fragColor;
void main() {
  float z = (kv_MatrixV * vec4(v_worldPos, 1.0)).z;
  fragColor = vec4(z, z, z, 1.0);
}
