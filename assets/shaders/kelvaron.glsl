// Built-in values the renderer sets for every draw, and helpers shared by the shaders.
#ifndef KV_BUILTINS
#define KV_BUILTINS 1

uniform mat4 kv_ObjectToWorld;
uniform mat4 kv_WorldToObject;
uniform mat4 kv_MatrixV;      // world to camera (the camera looks down +Z)
uniform mat4 kv_MatrixP;
uniform mat4 kv_MatrixVP;
uniform mat4 kv_MatrixInvV;
uniform mat4 kv_MatrixInvP;
uniform mat4 kv_MatrixInvVP;
uniform vec3 _WorldSpaceCameraPos;
uniform vec4 _ScreenParams;      // width, height, 1 + 1 / width, 1 + 1 / height
uniform vec4 _ProjectionParams;  // 1, near, far, 1 / far
uniform vec4 _ZBufferParams;     // see KvLinearEyeDepth
uniform vec4 _Time;              // t / 20, t, 2t, 3t

// Up to eight lights, directional ones first. Position: w = 0 for a direction towards the
// light, w = 1 for a position. Colour: rgb times intensity, a = range. Spot: axis and the cosine
// of the half cone angle (-2 for lights without a cone).
uniform int kv_LightCount;
uniform vec4 kv_LightPosition[8];
uniform vec4 kv_LightColor[8];
uniform vec4 kv_LightSpot[8];
uniform vec4 kv_AmbientColor;

// Shadow maps (the renderer's gl_shadow_maps.hpp): per light of the list above, kv_LightShadow =
// (map index or -1, strength, 1 for soft edges, bias in metres). Each map holds the nearest
// caster's distance along its light's view axis; kv_ShadowMatrix takes a world point to map UV,
// kv_ShadowDepthRow to that distance; kv_ShadowInfo = (normal bias, texel size).
uniform vec4 kv_LightShadow[8];
uniform sampler2D kv_ShadowMap0;
uniform sampler2D kv_ShadowMap1;
uniform mat4 kv_ShadowMatrix0;
uniform mat4 kv_ShadowMatrix1;
uniform vec4 kv_ShadowDepthRow[2];
uniform vec4 kv_ShadowInfo[2];
uniform int kv_ReceiveShadows = 1;  // 0 for renderers that do not receive shadows

// Depth images keep millimetres in the 16 bits of a 5-6-5 texel: red holds the top five bits,
// green the middle six, blue the low five.
float KvDecodeDepthMillimetres(vec3 rgb) {
  return round(rgb.r * 31.0) * 2048.0 + round(rgb.g * 63.0) * 32.0 + round(rgb.b * 31.0);
}

float KvDepthMetres(sampler2D depthTexture, vec2 depthUv) {
  return KvDecodeDepthMillimetres(texture(depthTexture, depthUv).rgb) * 0.001;
}

// Screen UV (origin bottom-left) to depth-texture UV through the display-UV corners: the
// top-left/top-right pair belongs to screen v = 0, the bottom pair to v = 1.
vec2 KvDepthUv(vec2 screenUv, vec4 uvTopLeftRight, vec4 uvBottomLeftRight) {
  vec2 top = mix(uvTopLeftRight.xy, uvTopLeftRight.zw, screenUv.x);
  vec2 bottom = mix(uvBottomLeftRight.xy, uvBottomLeftRight.zw, screenUv.x);
  return mix(top, bottom, screenUv.y);
}

// Window depth (0..1, as "_CameraDepthTexture" holds it) to distance along the view axis.
// What a depth view shows where a pixel has no depth: the camera image, grey and dimmed, so a hole
// reads as "no depth here" without punching a black blob into the view.
vec3 KvNoDepthColour(vec3 image) { return vec3(dot(image, vec3(0.299, 0.587, 0.114)) * 0.6); }

float KvLinearEyeDepth(float d) { return 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w); }
float KvLinear01Depth(float d) { return 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y); }

#ifdef KV_FRAGMENT
vec2 KvScreenUv() { return gl_FragCoord.xy / _ScreenParams.xy; }
#endif

// How much of light `i` reaches a surface point: 1 lit .. 1 - strength in full shadow. Soft
// shadows filter a 5 x 5 neighbourhood of the map (percentage-closer filtering); points outside
// the map are lit.
float KvShadow(int i, vec3 worldPos, vec3 normal) {
#ifdef KV_NO_SHADOWS
  return 1.0;  // the renderer says no light casts one this frame
#else
  vec4 s = kv_LightShadow[i];
  if (s.x < -0.5 || kv_ReceiveShadows == 0) return 1.0;
  int slot = int(s.x + 0.5);
  vec4 info = kv_ShadowInfo[slot];
  vec3 p = worldPos + normalize(normal) * info.x;
  vec4 clip = (slot == 0 ? kv_ShadowMatrix0 : kv_ShadowMatrix1) * vec4(p, 1.0);
  vec3 uvz = clip.xyz / clip.w;
  if (clip.w <= 0.0 || any(lessThan(uvz.xy, vec2(0.0))) || any(greaterThan(uvz.xy, vec2(1.0))))
    return 1.0;
  float z = dot(kv_ShadowDepthRow[slot], vec4(p, 1.0)) - s.w;
  float lit = 0.0;
  float taps = 0.0;
  int reach = s.z > 0.5 ? 2 : 0;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      vec2 uv = uvz.xy + vec2(dx, dy) * info.y * 1.5;
      float caster = slot == 0 ? texture(kv_ShadowMap0, uv).r : texture(kv_ShadowMap1, uv).r;
      lit += z <= caster ? 1.0 : 0.0;
      taps += 1.0;
    }
  }
  return mix(1.0 - s.y, 1.0, lit / taps);
#endif
}

// The light that shadows of light `i` take away at a point (0 none .. strength), for shadow
// receivers that draw only the shadow.
float KvShadowAmount(int i, vec3 worldPos, vec3 normal) {
  return 1.0 - KvShadow(i, worldPos, normal);
}

// Diffuse and specular light at a surface point (Blinn-Phong), ambient included.
vec3 KvLighting(vec3 albedo, vec3 worldPos, vec3 normal, float glossiness) {
  vec3 n = normalize(normal);
  vec3 toEye = normalize(_WorldSpaceCameraPos - worldPos);
  vec3 light = kv_AmbientColor.rgb * albedo;
  for (int i = 0; i < kv_LightCount && i < 8; ++i) {
    vec4 p = kv_LightPosition[i];
    vec3 toLight = p.w == 0.0 ? normalize(p.xyz) : p.xyz - worldPos;
    float attenuation = 1.0;
    if (p.w != 0.0) {
      float d = length(toLight);
      toLight /= max(d, 1e-5);
      float range = max(kv_LightColor[i].a, 1e-3);
      attenuation = clamp(1.0 - d / range, 0.0, 1.0);
      attenuation *= attenuation;
      float cone = kv_LightSpot[i].w;
      if (cone > -1.5) attenuation *= smoothstep(cone, mix(cone, 1.0, 0.2), dot(-toLight, kv_LightSpot[i].xyz));
    }
    attenuation *= KvShadow(i, worldPos, n);
    float diffuse = max(dot(n, toLight), 0.0);
    vec3 halfway = normalize(toLight + toEye);
    float specular = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), mix(4.0, 128.0, glossiness)) * glossiness : 0.0;
    light += kv_LightColor[i].rgb * attenuation * (albedo * diffuse + vec3(specular));
  }
  return light;
}

#endif
