// The hub's coordinate conversions: screen to depth image, depth lookups, back-projection of depth
// pixels to the depth camera and on to the world.
#include <cmath>
#include <limits>

#include "core/math_ops.hpp"
#include "depth/current_ar_session.hpp"
#include "depth/depth_data_source.hpp"
#include "depth/depth_source.hpp"
#include "depth/truncate.hpp"
#include "engine/engine.hpp"

namespace kelvaron {
namespace {

// Clamp to [0, 1]; NaN gives 0.
float Clamp01OrZero(float v) {
  // NaN fails the first comparison and so ends at 0; std::clamp would hand it back unchanged.
  return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

Vec2i ScreenSize() {
  Engine* engine = Engine::Current();
  // A zero size makes ScreenToDepthXY divide by -1, and the clamp in ScreenToDepthUV then turns
  // any non-negative pixel into 0.
  if (!engine) return Vec2i(0);
  return Vec2i(engine->GetInput().ScreenWidth(), engine->GetInput().ScreenHeight());
}

ScreenOrientation CurrentOrientation() {
  Engine* engine = Engine::Current();
  return engine ? engine->GetInput().Orientation() : ScreenOrientation::Unknown;
}

// Without an AR session: the screen shows the depth image unrotated and uncropped.
constexpr DisplayUvs kNoSessionUvs{Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1)};

}  // namespace

// Interpolates bilinearly between the four display corners: u along the top and bottom edges, then
// v between them. With corners TopLeft (0, 1), TopRight (0, 0), BottomLeft (1, 1) and BottomRight
// (1, 0), the point (0.25, 0.5) gives (0, 0.75) and (1, 0.75) on the edges and (0.5, 0.75) as the
// result.
Vec2 DepthSource::ScreenToDepthUV(Vec2 uv) {
  const float u = Clamp01OrZero(uv.x);
  const float v = Clamp01OrZero(uv.y);
  const DisplayUvs corners = CurrentDisplayUvs().value_or(kNoSessionUvs);
  // The runtime's top-left and top-right corners belong to screen v = 0.
  const Vec2 top = corners.TopLeft + (corners.TopRight - corners.TopLeft) * u;
  const Vec2 bottom = corners.BottomLeft + (corners.BottomRight - corners.BottomLeft) * u;
  return top + (bottom - top) * v;
}

Vec2i DepthSource::ScreenToDepthXY(int x, int y) {
  const Vec2i screen = ScreenSize();
  const Vec2 uv(static_cast<float>(x) / static_cast<float>(screen.x - 1),
                static_cast<float>(y) / static_cast<float>(screen.y - 1));
  const Vec2 d = ScreenToDepthUV(uv);
  // Scaling by size - 1 puts 1.0 on the last pixel, 159 for a width of 160, so a UV within 0..1
  // cannot index past the image.
  return Vec2i(TruncateToInt(d.x * static_cast<float>(DepthWidth() - 1)),
               TruncateToInt(d.y * static_cast<float>(DepthHeight() - 1)));
}

Vec2i DepthSource::DepthUVtoXY(Vec2 uv) {
  return Vec2i(TruncateToInt(uv.x * static_cast<float>(DepthWidth() - 1)),
               TruncateToInt(uv.y * static_cast<float>(DepthHeight() - 1)));
}

Vec2 DepthSource::DepthXYtoUV(int x, int y) {
  return Vec2(static_cast<float>(x) / static_cast<float>(DepthWidth() - 1),
              static_cast<float>(y) / static_cast<float>(DepthHeight() - 1));
}

float DepthSource::GetDepthFromXY(int x, int y, const std::vector<std::int16_t>& depthArray) {
  if (!Initialized()) return InvalidDepthValue;
  const Vec2i size = _depthDataSource->ImageDimensions();  // set once initialized
  const int width = size.x;
  const int height = size.y;
  // Both coordinates are tested separately because a bad x could still give a valid index: with a
  // width of 160, (160, 0) would read pixel (0, 1).
  if (x < 0 || x >= width || y < 0 || y >= height) return InvalidDepthValue;
  // An array shorter than the image (a stale snapshot) has no depth past its end.
  const std::size_t index = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * width;
  if (index >= depthArray.size()) return InvalidDepthValue;
  return static_cast<float>(depthArray[index]) * MillimeterToMeter;
}

float DepthSource::GetDepthFromUV(Vec2 uv, const std::vector<std::int16_t>& depthArray) {
  return GetDepthFromXY(TruncateToInt(static_cast<float>(DepthWidth() - 1) * uv.x),
                        TruncateToInt(static_cast<float>(DepthHeight() - 1) * uv.y), depthArray);
}

// Pinhole back-projection into camera space, with y negated because image rows run downwards while
// camera y points up. With focal length 100, principal point (80, 45) and z = 2, pixel (130, 20)
// becomes (1, 0.5, 2).
Vec3 DepthSource::ComputeVertex(int x, int y, float z) {
  // Minus infinity marks a pixel without depth; the negated test sends NaN here as well.
  if (!(z > 0.0f)) return Vec3(-std::numeric_limits<float>::infinity());
  CheckAttachedToScene();
  const Vec2 focal = _depthDataSource ? _depthDataSource->FocalLength() : Vec2(0.0f);
  const Vec2 principal = _depthDataSource ? _depthDataSource->PrincipalPoint() : Vec2(0.0f);
  const float vx = (static_cast<float>(x) - principal.x) * z / focal.x;
  const float vy = -((static_cast<float>(y) - principal.y) * z / focal.y);
  return Vec3(vx, vy, z);
}

Vec3 DepthSource::ComputeVertex(Vec2 uv, float z) {
  return ComputeVertex(TruncateToInt(uv.x * static_cast<float>(DepthWidth() - 1)),
                       TruncateToInt(uv.y * static_cast<float>(DepthHeight() - 1)), z);
}

Vec3 DepthSource::TransformVertexToWorldSpace(const Vec3& vertex) {
  // Uses the pose stored by the latest Update, so vertices from an older depth array are placed
  // with the current camera pose.
  return math::MultiplyPoint3x4(LocalToWorldMatrix(), vertex);
}

// Chains the screen lookup, the depth read, the back-projection and the world transform. A null
// array means the live one, which DepthArray may refresh first; passing a snapshot keeps many
// lookups on the same data. A pixel holding 0 goes through the matrix as minus infinity, so
// callers must expect a result that is not finite.
Vec3 DepthSource::GetVertexInWorldSpaceFromScreenXY(int x, int y,
                                                    const std::vector<std::int16_t>* depthArray) {
  const Vec2i d = ScreenToDepthXY(x, y);
  const std::vector<std::int16_t>& depth = depthArray ? *depthArray : DepthArray();
  const float z = GetDepthFromXY(d.x, d.y, depth);
  return TransformVertexToWorldSpace(ComputeVertex(d.x, d.y, z));
}

Vec3 DepthSource::GetVertexInWorldSpaceFromScreenUV(Vec2 uv,
                                                    const std::vector<std::int16_t>* depthArray) {
  const Vec2i screen = ScreenSize();
  // Goes through whole screen pixels, so nearby UVs can share one result.
  return GetVertexInWorldSpaceFromScreenXY(TruncateToInt(uv.x * static_cast<float>(screen.x - 1)),
                                           TruncateToInt(uv.y * static_cast<float>(screen.y - 1)),
                                           depthArray);
}

// Absolute coordinates are rotated within the image, while relative ones are offsets and get no
// shift. In portrait with a depth height of 90, the pixel (10, 20) becomes (20, 79), but the
// offset (10, 20) becomes (20, -10).
Vec2i DepthSource::ReorientDepthXY(int x, int y, bool relativeCoordinates) {
  const int kw = relativeCoordinates ? 0 : DepthWidth() - 1;
  const int kh = relativeCoordinates ? 0 : DepthHeight() - 1;
  switch (CurrentOrientation()) {
    case ScreenOrientation::Portrait:
      return Vec2i(y, kh - x);
    case ScreenOrientation::PortraitUpsideDown:
      return Vec2i(kw - y, x);
    case ScreenOrientation::LandscapeLeft:
      return Vec2i(kw - x, kh - y);
    case ScreenOrientation::LandscapeRight:
      return Vec2i(x, y);
    default:
      return Vec2i(0, 0);
  }
}

Vec2 DepthSource::ReorientDepthUV(Vec2 uv, bool relativeCoordinates) {
  const float k = relativeCoordinates ? 0.0f : 1.0f;
  const float u = uv.x;
  const float v = uv.y;
  switch (CurrentOrientation()) {
    case ScreenOrientation::Portrait:
      return Vec2(v, k - u);
    case ScreenOrientation::PortraitUpsideDown:
      return Vec2(k - v, u);
    case ScreenOrientation::LandscapeLeft:
      return Vec2(k - u, k - v);
    default:
      // Covers LandscapeRight and also any unknown orientation, for which ReorientDepthXY returns
      // (0, 0) instead.
      return Vec2(u, v);
  }
}

}  // namespace kelvaron
