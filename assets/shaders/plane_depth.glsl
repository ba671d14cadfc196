#shader Quorrelin/PlaneDepth
// Depth of a plane, as the depth camera sees it, written in the layout of the runtime's depth
// texture: texel (i, j) of the target stands for depth UV ((i + 0.5) / (W - 1), (j + 0.5) / (H - 1))
// (row 0 first), and holds the millimetres along the viewing axis in 5-6-5 fields of its colour
// (red the top five bits, green the middle six, blue the low five), 0 where the ray misses.
// The plane is horizontal, through "_PlanePosition". "_TextureIntrinsics" = (depth image width,
// height, focal length x, y), "_TexturePrincipalPoint".xy the principal point (pixels), and
// "_DepthCameraToWorld" the depth camera's pose; "_ViewMatrix" and "_InverseProjectionMatrix" are
// the main camera's, for variants that work in screen space; "_TargetSize".xy the texture's size.
uniform vec4 _PlanePosition;
uniform vec4 _TextureIntrinsics;
uniform vec4 _TexturePrincipalPoint;
uniform mat4 _DepthCameraToWorld;
uniform mat4 _ViewMatrix;
uniform mat4 _InverseProjectionMatrix;
uniform vec4 _TargetSize;  // the texture being written, in texels

#pass PlaneDepth
#state ztest=always zwrite=off cull=off blend=off
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec2 target = _TargetSize.xy;
  vec2 uv = (floor(gl_FragCoord.xy) + 0.5) / max(target - 1.0, vec2(1.0));
  vec2 pixel = uv * (_TextureIntrinsics.xy - 1.0);
  vec3 ray = vec3((pixel.x - _TexturePrincipalPoint.x) / _TextureIntrinsics.z,
                  -(pixel.y - _TexturePrincipalPoint.y) / _TextureIntrinsics.w, 1.0);
  vec3 origin = (_DepthCameraToWorld * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
  vec3 direction = mat3(_DepthCameraToWorld) * ray;
  float denom = direction.y;
  float t = abs(denom) > 1e-6 ? (_PlanePosition.y - origin.y) / denom : -1.0;
  float mm = t > 0.0 ? clamp(floor(t * 1000.0 + 0.5), 0.0, 32767.0) : 0.0;
  float high = floor(mm / 2048.0);
  float mid = floor((mm - high * 2048.0) / 32.0);
  float low = mm - high * 2048.0 - mid * 32.0;
  fragColor = vec4(high / 31.0, mid / 63.0, low / 31.0, 1.0);
}
