// Shading pass, drawn once per surface in view (built for its kind) and once for the
// background, each over the pixels of its surface (KV_KINDS builds the pass before them that
// sorts the pixels): what each pixel's ray met in the visibility pass, worked out
// as the ray caster does: the hit's details, the material's albedo at the pixel's footprint, and either the depth
// sensor's view of it (u_camera 0: axial depth, facing, albedo luminance, surface) or the
// camera's colour (u_camera 1: lit, exposed, gamma-encoded with sensor noise, 8 bits).
uniform isampler2D u_id;
uniform int u_camera;
uniform float u_footprintFocal;  // focal length (pixels) that sets the footprint
uniform float u_exposure;
uniform float u_noise;
uniform uint u_noiseSeed;
uniform vec3 u_background;
uniform Surface u_surface;
uniform Material u_material;

layout(location = 0) out vec4 o_depth;
layout(location = 1) out uvec4 o_color;

// Linear radiance to a display value in 0..255 (gamma 2.2): between the table's 4097 samples
// (u_gamma, made on the CPU as the ray caster's table is), linearly.
uniform sampler2D u_gamma;
float Encode(float linear) {
  const float kSize = 4096.0;
  float x = (linear > 0.0 ? min(linear, 1.0) : 0.0) * kSize;
  int i = min(int(x), 4095);
  float t = x - float(i);
  float a = texelFetch(u_gamma, ivec2(i, 0), 0).x;
  float b = texelFetch(u_gamma, ivec2(i + 1, 0), 0).x;
  return a + (b - a) * t;
}

uint ToByte(float v) { return uint(clamp(v, 0.0, 255.0) + 0.5); }

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec4 id = texelFetch(u_id, pixel, 0);
#ifdef KV_KINDS
  // The sorting pass: each pixel's surface as its depth.
  gl_FragDepth = SurfaceDepth(id.x);
  return;
#endif
  vec3 ray = PixelRay(gl_FragCoord.xy);
  vec3 dir = normalize(u_rotation * ray);
  vec3 radiance = u_background;
  o_depth = vec4(0.0, 0.0, 0.0, -1.0);
#ifndef KV_BACKGROUND
#ifdef KV_SHAPE
  // The pass's one surface, the same for every pixel.
  Surface s = u_surface;
  Material m = u_material;
#else
  Surface s = surfaces[max(id.x, 0)];
  Material m = materials[s.info.y];
#endif
  int shape = SurfaceShape(s);
  float t = id.x < 0     ? kInf
            : shape == 4 ? TrianglePlaneT(triangles[s.info.z + id.y], dir)
            : shape <= 1 ? FlatShapeT(s, dir)
                         : ShapeT(s, dir);
  if (t < kInf) {
    Hit hit = Detail(s, id.y, dir, t);
    float facing = abs(dot(hit.normal, dir));
    float footprint = t * length(ray) / (u_footprintFocal * max(facing, 0.1));
    vec3 albedo = SurfaceAlbedo(m, hit, footprint);
    if (u_camera == 0) {
      o_depth = vec4(dot(hit.point - u_origin, u_rotation[2]), facing, Luminance(albedo), float(id.x));
    } else {
      radiance = ShadeSurface(m, hit, albedo, -dir);
    }
  }
#endif
  if (u_camera != 0) {
    vec3 c = radiance * u_exposure;
    uint index = uint(pixel.y) * uint(textureSize(u_id, 0).x) + uint(pixel.x);
    uvec3 bytes;
    for (int k = 0; k < 3; ++k)
      bytes[k] = ToByte(Encode(c[k]) + u_noise * QuickGaussian(Hash32(u_noiseSeed, index, uint(k))));
    o_color = uvec4(bytes, 255u);
  }
}
