// The C library over the bound runtime: binding, acquisition and release, image queries, status
// codes and region confidence.
#include "platform/vimbra_sdk_c.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backends/vimbra/vimbra_native.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

// Binds a fresh "room" runtime for each test and checks afterwards that the test released every
// image it acquired. The C calls take raw session and frame handles, which Session() and Frame()
// fetch anew on each use.
class VimbraSdkC : public ::testing::Test {
 protected:
  void SetUp() override {
    // A small camera image keeps the test quick; depth has its usual size.
    VimbraRuntime::Options options;
    options.sensors.cameraSize = {160, 120};
    options.sensors.focalLength = {125, 125};
    options.sensors.principalPoint = {80.4f, 59.4f};
    auto created = VimbraRuntime::Create("room", options);
    ASSERT_TRUE(created) << created.Error();
    runtime = std::move(created).Value();
    // Must come before any use of Session() or Frame(): an unbound runtime returns a null
    // NativeSession().
    VimbraRuntime::SetCurrent(runtime.get());
    runtime->Update(0.1);
    // Taken after the first update, so images already live by then belong to the baseline and only
    // those a test acquires count against it.
    liveAtStart = LiveNativeImageCount();
  }
  void TearDown() override {
    // A test that returns early from a failed ASSERT may also report this, since its release calls
    // were skipped.
    EXPECT_EQ(LiveNativeImageCount(), liveAtStart) << "images not released";
    VimbraRuntime::SetCurrent(nullptr);
  }
  // Dereferences NativeSession() without a check, so it may be called only while this runtime is
  // the bound one.
  const ArSession* Session() const { return runtime->NativeSession()->SessionHandle; }
  const ArFrame* Frame() const { return runtime->NativeSession()->FrameHandle; }

  struct Plane {
    const uint8_t* data = nullptr;
    int32_t length = 0, pixelStride = 0, rowStride = 0;
  };
  // Collects the data pointer, length and strides of one plane. The fields start as null and zero,
  // which is also what a query for a plane that does not exist must leave behind.
  Plane PlaneOf(const ArImage* image, int32_t index) const {
    Plane p;
    ArImage_getPlaneData(Session(), image, index, &p.data, &p.length);
    ArImage_getPlanePixelStride(Session(), image, index, &p.pixelStride);
    ArImage_getPlaneRowStride(Session(), image, index, &p.rowStride);
    return p;
  }

  std::unique_ptr<VimbraRuntime> runtime;
  int liveAtStart = 0;
};

TEST_F(VimbraSdkC, DepthImagesCarryTheFramesDepth) {
  ArImage* depth = nullptr;
  ArImage* raw = nullptr;
  ArImage* confidence = nullptr;
  ASSERT_EQ(ArFrame_acquireDepthImage(Session(), Frame(), &depth), AR_SUCCESS);
  ASSERT_EQ(ArFrame_acquireRawDepthImage(Session(), Frame(), &raw), AR_SUCCESS);
  ASSERT_EQ(ArFrame_acquireRawDepthConfidenceImage(Session(), Frame(), &confidence), AR_SUCCESS);
  // Depth, raw depth and confidence are three separate images, each with its own release.
  EXPECT_EQ(LiveNativeImageCount(), liveAtStart + 3);

  int32_t w = 0, h = 0, planes = 0;
  ArImageFormat format = AR_IMAGE_FORMAT_INVALID;
  int64_t stamp = 0;
  ArImage_getWidth(Session(), depth, &w);
  ArImage_getHeight(Session(), depth, &h);
  ArImage_getNumberOfPlanes(Session(), depth, &planes);
  ArImage_getFormat(Session(), depth, &format);
  ArImage_getTimestamp(Session(), depth, &stamp);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(planes, 1);
  EXPECT_EQ(format, AR_IMAGE_FORMAT_DEPTH16);
  EXPECT_EQ(stamp, runtime->Frame().TimestampNs());

  const Plane d = PlaneOf(depth, 0);
  EXPECT_EQ(d.pixelStride, 2);
  // 160 pixels of 2 bytes each, with no padding. The whole plane is then 38400 bytes in one run,
  // which lets a single memcmp compare it.
  EXPECT_EQ(d.rowStride, 320);
  ASSERT_EQ(d.length, 2 * 160 * 120);
  // Kept in a local because it is compared again after the next update, when CurrentFrame() has
  // moved on.
  auto expected = runtime->CurrentFrame().Depth();
  EXPECT_EQ(std::memcmp(d.data, expected->millimetres.data(), std::size_t(d.length)), 0);

  const Plane c = PlaneOf(confidence, 0);
  ArImage_getFormat(Session(), confidence, &format);
  EXPECT_EQ(format, AR_IMAGE_FORMAT_Y8);
  EXPECT_EQ(c.pixelStride, 1);
  ASSERT_EQ(c.length, 160 * 120);
  const Plane r = PlaneOf(raw, 0);
  // Raw depth and confidence must agree pixel by pixel: a depth of zero goes with a confidence of
  // zero, and neither occurs alone. Pixel i starts at byte 2 * i of the depth plane but at byte i
  // of the confidence plane.
  for (int i = 0; i < 160 * 120; ++i) {
    std::int16_t mm;
    std::memcpy(&mm, r.data + 2 * i, 2);
    ASSERT_EQ(mm == 0, c.data[i] == 0) << i;
  }

  // The frame moves on; the images keep what they had.
  runtime->Update(0.5);
  // The plane is queried again instead of reusing d, so the handle itself is shown to work after
  // the update.
  EXPECT_EQ(
      std::memcmp(PlaneOf(depth, 0).data, expected->millimetres.data(), std::size_t(d.length)), 0);
  // TearDown compares the live count, so a repeated release that lowered the count twice would
  // fail there as well.
  ArImage_release(depth);
  ArImage_release(depth);  // a second release is ignored
  ArImage_release(raw);
  ArImage_release(confidence);
  ArImage_release(nullptr);
}

TEST_F(VimbraSdkC, CameraImageHasThreeYuvPlanes) {
  ArImage* image = nullptr;
  ASSERT_EQ(ArFrame_acquireCameraImage(Session(), Frame(), &image), AR_SUCCESS);
  int32_t planes = 0;
  ArImageFormat format = AR_IMAGE_FORMAT_INVALID;
  ArImage_getNumberOfPlanes(Session(), image, &planes);
  ArImage_getFormat(Session(), image, &format);
  EXPECT_EQ(planes, 3);
  EXPECT_EQ(format, AR_IMAGE_FORMAT_YUV_420_888);
  const Plane y = PlaneOf(image, 0), u = PlaneOf(image, 1), v = PlaneOf(image, 2);
  EXPECT_EQ(y.pixelStride, 1);
  // Only a lower bound, since rows may carry padding; readers have to step by rowStride and not by
  // the width.
  EXPECT_GE(y.rowStride, 160);
  EXPECT_EQ(u.pixelStride, 2);
  EXPECT_EQ(v.pixelStride, 2);
  // The two chroma planes share one interleaved run with V first: V samples sit at offsets 0, 2, 4
  // and U samples at 1, 3, 5, hence the pixel stride of 2 for both.
  EXPECT_EQ(u.data, v.data + 1);
  // Planes that do not exist read as nothing.
  const Plane none = PlaneOf(image, 3);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.length, 0);
  EXPECT_EQ(none.pixelStride, 0);
  ArImage_release(image);
}

TEST_F(VimbraSdkC, FailuresReturnNamedStatusesAndNoImage) {
  // Starts as a non-null junk pointer, so the null check below proves that a failed acquire writes
  // its output. It must never be dereferenced or released.
  ArImage* image = reinterpret_cast<ArImage*>(0x1);
  runtime->SetDepthModeSupported(false);
  EXPECT_EQ(ArFrame_acquireDepthImage(Session(), Frame(), &image),
            AR_ERROR_UNSUPPORTED_CONFIGURATION);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(ArFrame_acquireRawDepthImage(Session(), Frame(), &image),
            AR_ERROR_UNSUPPORTED_CONFIGURATION);
  // Depth is switched back on so that the next two failures can come only from their null
  // arguments.
  runtime->SetDepthModeSupported(true);
  EXPECT_EQ(ArFrame_acquireDepthImage(nullptr, Frame(), &image), AR_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(ArFrame_acquireDepthImage(Session(), Frame(), nullptr), AR_ERROR_INVALID_ARGUMENT);

  const struct {
    ArStatus status;
    const char* name;
  } names[] = {{AR_SUCCESS, "AR_SUCCESS"},
               {AR_ERROR_INVALID_ARGUMENT, "AR_ERROR_INVALID_ARGUMENT"},
               {AR_ERROR_SESSION_PAUSED, "AR_ERROR_SESSION_PAUSED"},
               {AR_ERROR_NOT_TRACKING, "AR_ERROR_NOT_TRACKING"},
               {AR_ERROR_NOT_YET_AVAILABLE, "AR_ERROR_NOT_YET_AVAILABLE"},
               {AR_ERROR_UNSUPPORTED_CONFIGURATION, "AR_ERROR_UNSUPPORTED_CONFIGURATION"},
               {AR_ERROR_ILLEGAL_STATE, "AR_ERROR_ILLEGAL_STATE"},
               {AR_ERROR_FATAL, "AR_ERROR_FATAL"},
               {12345, "AR_STATUS_UNKNOWN"}};
  // The last row is a number outside the named codes; it must still give a printable name.
  for (const auto& n : names) EXPECT_STREQ(ArStatus_getName(n.status), n.name);

  // No raw depth until the first raw image, e.g. while depth starts up.
  VimbraRuntime::Options options;
  // This runtime is never updated, so the one second delay cannot have passed and no raw image
  // exists yet.
  options.depthStartDelay = 1.0;
  auto late = VimbraRuntime::Create("room", options);
  ASSERT_TRUE(late);
  // Has to be bound before NativeSession() is asked for, or the handles read below would come from
  // a null pointer.
  VimbraRuntime::SetCurrent(late.Value().get());
  const ArNativeSession* native = late.Value()->NativeSession();
  EXPECT_EQ(ArFrame_acquireRawDepthImage(native->SessionHandle, native->FrameHandle, &image),
            AR_ERROR_NOT_YET_AVAILABLE);
  // Puts back the binding made in SetUp before the local runtime is destroyed at the end of the
  // scope.
  VimbraRuntime::SetCurrent(runtime.get());
}

// The library serves the bound runtime only; handles of another, or kept after the binding
// changed, are refused.
TEST_F(VimbraSdkC, ServesOnlyTheBoundRuntime) {
  // A copy of the handles, because runtime->NativeSession() turns null as soon as another runtime
  // is bound. It stands for a caller that held on to old handles.
  const ArNativeSession kept = *runtime->NativeSession();
  auto other = VimbraRuntime::Create("tabletop");
  ASSERT_TRUE(other);
  EXPECT_EQ(other.Value()->NativeSession(), nullptr);
  VimbraRuntime::SetCurrent(other.Value().get());
  EXPECT_EQ(runtime->NativeSession(), nullptr);
  ArImage* image = nullptr;
  EXPECT_EQ(ArFrame_acquireDepthImage(kept.SessionHandle, kept.FrameHandle, &image),
            AR_ERROR_INVALID_ARGUMENT);
  // Starts at 0 so that the -1 expected below must have been written by the call.
  float confidence = 0;
  ArFrame_getDepthRegionConfidence_private(kept.SessionHandle, kept.FrameHandle, 0, 0, 10, 10,
                                           &confidence);
  EXPECT_EQ(confidence, -1.0f);
  // A runtime unbinds itself when it goes.
  other.Value().reset();
  EXPECT_EQ(VimbraRuntime::Current(), nullptr);
  VimbraRuntime::SetCurrent(runtime.get());
}

// Region confidence: the mean raw confidence under a top-left-origin screen rectangle.
TEST_F(VimbraSdkC, RegionConfidenceIsLowOverDarkSurfacesAndMinusOneWithoutValue) {
  // Aims the camera so that the television fills enough of the view for the rectangle test. The
  // new pose shows only in the frame made by the update that follows.
  runtime->SetCameraPose({{-0.4f, 1.3f, 3.3f}, math::LookRotation(Vec3(-0.2f, -0.1f, 2.16f))});
  runtime->Update(0.1);
  const VimbraFrame& frame = runtime->CurrentFrame();
  const Vec2i screen = frame.ScreenSize();
  // Screen rectangles (top-left pixels) wholly over the television and wholly over the wall.
  auto rectOver = [&](const std::string& name) {
    // The bounds start inside out. If no sample hits the named surface, the rectangle gets a
    // negative width and the ASSERT on the width stops the test.
    int x0 = screen.x, y0 = screen.y, x1 = -1, y1 = -1;
    for (int y = 0; y < screen.y; y += 10)
      for (int x = 0; x < screen.x; x += 10) {
        // Rows here count from the top, while the surface lookup counts from the bottom, so row 0
        // becomes screen.y - 1.
        const SurfaceSample s = frame.TrueSurfaceAtScreenPixel(x, screen.y - 1 - y);
        if (s.hit && runtime->GetWorld().surfaces[std::size_t(s.surface)].name == name) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      }
    // Drops a quarter of the extent on each side: hits from x = 100 to 200 give mx = 25 and a
    // rectangle from 125 with width 50. Edge pixels, where depth of the neighbouring surface could
    // mix in, stay out.
    const int mx = (x1 - x0) / 4, my = (y1 - y0) / 4;  // keep to the inside
    return RectI{x0 + mx, y0 + my, x1 - x0 - 2 * mx, y1 - y0 - 2 * my};
  };
  auto confidence = [&](RectI r) {
    // -2 is neither a confidence nor the -1 that means no value, so an output left unwritten
    // cannot pass.
    float c = -2.0f;
    ArFrame_getDepthRegionConfidence_private(Session(), Frame(), r.x, r.y, r.width, r.height, &c);
    return c;
  };
  const RectI tv = rectOver("television");
  ASSERT_GT(tv.width, 20);
  EXPECT_LE(confidence(tv), 0.06f) << "a dark screen has no raw depth";
  const float whole = confidence({0, 0, screen.x, screen.y});
  // The whole screen is well above the television's limit, which shows that the low value belongs
  // to the dark surface and not to the frame as a whole.
  EXPECT_GT(whole, 0.2f);
  EXPECT_LE(whole, 1.0f);
  // Clipped to the screen.
  EXPECT_EQ(confidence({-100, -100, screen.x + 200, screen.y + 200}), whole);
  // An empty rectangle and one wholly past the right edge cover no pixels, so there is no mean to
  // return and the result is -1 instead of 0.
  EXPECT_EQ(confidence({10, 10, 0, 5}), -1.0f);
  EXPECT_EQ(confidence({screen.x + 5, 0, 10, 10}), -1.0f);
  // Takes effect without another update: the same rectangle that had a value above now has none.
  runtime->SetDepthModeSupported(false);
  EXPECT_EQ(confidence({0, 0, screen.x, screen.y}), -1.0f);
}

}  // namespace
}  // namespace kelvaron::vimbra
