// The hub's coordinate conversions: screen to depth image, depth lookups, back-projection of depth
// pixels to the depth camera and on to the world.
#include <cmath>
#include <limits>
#include <optional>

#include "core/math_ops.hpp"
#include "depth/current_ar_session.hpp"
#include "depth/depth_data_source.hpp"
#include "depth/depth_pixel.hpp"
#include "depth/depth_service.hpp"
#include "depth/depth_source.hpp"
#include "depth/truncate.hpp"
#include "engine/engine.hpp"
#include "engine/screen_rotation.hpp"

namespace kelvaron {
namespace {

// Clamp to [0, 1]; NaN gives 0.
float Clamp01OrZero(float v) {
  // NaN fails the first comparison and ends at 0. std::clamp would hand NaN on, and a later
  // conversion to int would have no defined result.
  return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

Vec2i ScreenSize() {
  Engine* engine = Engine::Current();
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

// Interpolates between the four display corners: first along the top and bottom edges by u, then
// between those two points by v. With corners TopLeft (0,1), TopRight (0,0), BottomLeft (1,1),
// BottomRight (1,0), the input (0.25, 0.5) gives top (0, 0.75) and bottom (1, 0.75), so (0.5,
// 0.75). Clamping first keeps the result inside the corners.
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
  // Dividing by size - 1 puts the last pixel exactly at 1. On a 1080-wide screen with a 160-wide
  // depth image and no session, x = 540 becomes 0.5005, then 79.57, and truncates to column 79.
  const Vec2 uv(static_cast<float>(x) / static_cast<float>(screen.x - 1),
                static_cast<float>(y) / static_cast<float>(screen.y - 1));
  const Vec2 d = ScreenToDepthUV(uv);
  return Vec2i(TruncateToInt(d.x * static_cast<float>(DepthWidth() - 1)),
               TruncateToInt(d.y * static_cast<float>(DepthHeight() - 1)));
}

// Does not clamp, so a UV beyond 1 can give a pixel outside the image; GetDepthFromXY tests for
// that.
Vec2i DepthSource::DepthUVtoXY(Vec2 uv) {
  return Vec2i(TruncateToInt(uv.x * static_cast<float>(DepthWidth() - 1)),
               TruncateToInt(uv.y * static_cast<float>(DepthHeight() - 1)));
}

Vec2 DepthSource::DepthXYtoUV(int x, int y) {
  return Vec2(static_cast<float>(x) / static_cast<float>(DepthWidth() - 1),
              static_cast<float>(y) / static_cast<float>(DepthHeight() - 1));
}

// Looks up one pixel of the caller's array, which must be laid out for the current image size. In
// a 160-wide image, pixel (10, 2) is element 330, and a stored 1500 comes back as 1.5 metres.
float DepthSource::GetDepthFromXY(int x, int y, const std::vector<std::int16_t>& depthArray) {
  DepthService& s = S();
  CheckAttachedToScene(s);
  const IDepthDataSource* source = s._depthDataSource.get();
  if (!source || !source->Initialized()) return InvalidDepthValue;
  const Vec2i size = source->ImageDimensions();  // set once initialized
  const int width = size.x;
  const int height = size.y;
  // Both axes are tested, since an x equal to the width would otherwise read the first pixel of
  // the next row.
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

// Back-projects a pixel at z metres with the source's intrinsics. With focal length (100, 100) and
// principal point (80, 60), pixel (130, 85) at z = 2 gives (1, -0.5, 2).
Vec3 DepthSource::ComputeVertex(int x, int y, float z) {
  // The negated test also catches NaN. Negative infinity in all three components marks a pixel
  // without depth.
  if (!(z > 0.0f)) return Vec3(-std::numeric_limits<float>::infinity());
  DepthService& s = S();
  CheckAttachedToScene(s);
  const IDepthDataSource* source = s._depthDataSource.get();
  const Vec2 focal = source ? source->FocalLength() : Vec2(0.0f);
  const Vec2 principal = source ? source->PrincipalPoint() : Vec2(0.0f);
  return DepthPixelToCamera(static_cast<float>(x), static_cast<float>(y), z, focal, principal);
}

Vec3 DepthSource::ComputeVertex(Vec2 uv, float z) {
  return ComputeVertex(TruncateToInt(uv.x * static_cast<float>(DepthWidth() - 1)),
                       TruncateToInt(uv.y * static_cast<float>(DepthHeight() - 1)), z);
}

// Uses the pose left by the hub's last Update. A vertex without depth is not filtered out here, so
// callers have to test for it themselves.
Vec3 DepthSource::TransformVertexToWorldSpace(const Vec3& vertex) {
  return math::MultiplyPoint3x4(LocalToWorldMatrix(), vertex);
}

Vec3 DepthSource::GetVertexInWorldSpaceFromScreenXY(int x, int y,
                                                    const std::vector<std::int16_t>* depthArray) {
  const Vec2i d = ScreenToDepthXY(x, y);
  // A null array means the hub's live one, and DepthArray may acquire an image to serve it. Pass a
  // snapshot to make many lookups against the same depth.
  const std::vector<std::int16_t>& depth = depthArray ? *depthArray : DepthArray();
  const float z = GetDepthFromXY(d.x, d.y, depth);
  return TransformVertexToWorldSpace(ComputeVertex(d.x, d.y, z));
}

Vec3 DepthSource::GetVertexInWorldSpaceFromScreenUV(Vec2 uv,
                                                    const std::vector<std::int16_t>* depthArray) {
  const Vec2i screen = ScreenSize();
  // Goes through whole screen pixels, so a UV and the pixel it truncates to give the same vertex.
  return GetVertexInWorldSpaceFromScreenXY(TruncateToInt(uv.x * static_cast<float>(screen.x - 1)),
                                           TruncateToInt(uv.y * static_cast<float>(screen.y - 1)),
                                           depthArray);
}

namespace {
// Screen-aligned axes to depth-image columns and rows: the inverse of the screen's quarter turn,
// then a half turn, as the orientation table of the reorientation gives it.
std::optional<int> ReorientQuarterTurns() {
  const std::optional<int> screen = ScreenQuarterTurns(CurrentOrientation());
  if (!screen) return std::nullopt;
  // An upright screen (0 turns) gives a half turn, and 1 turn gives 1.
  return 2 - *screen;
}
}  // namespace

Vec2i DepthSource::ReorientDepthXY(int x, int y, bool relativeCoordinates) {
  const std::optional<int> turns = ReorientQuarterTurns();
  if (!turns) return Vec2i(0, 0);
  const Vec2i turned = RotateQuarterTurns(Vec2i(x, y), *turns);
  // A relative input is an offset, which has a direction but no origin, so it is turned and never
  // shifted.
  if (relativeCoordinates) return turned;
  // An axis that the turn reverses counts from the far edge.
  const Vec2i sign = RotateQuarterTurns(Vec2i(1, 1), *turns);
  // For a half turn in a 160 x 120 image, (10, 20) turns to (-10, -20) and the shift by (159, 119)
  // makes it (149, 99).
  return turned + Vec2i(sign.x < 0 ? DepthWidth() - 1 : 0, sign.y < 0 ? DepthHeight() - 1 : 0);
}

Vec2 DepthSource::ReorientDepthUV(Vec2 uv, bool relativeCoordinates) {
  const std::optional<int> turns = ReorientQuarterTurns();
  // Without a known orientation the UV comes back unchanged, whereas ReorientDepthXY returns (0,
  // 0).
  if (!turns) return uv;
  const Vec2 turned = RotateQuarterTurns(uv, *turns);
  if (relativeCoordinates) return turned;
  const Vec2i sign = RotateQuarterTurns(Vec2i(1, 1), *turns);
  // The far edge is 1 in UV space: a half turn takes (0.25, 0.5) to (0.75, 0.5).
  return turned + Vec2(sign.x < 0 ? 1.0f : 0.0f, sign.y < 0 ? 1.0f : 0.0f);
}

}  // namespace kelvaron
