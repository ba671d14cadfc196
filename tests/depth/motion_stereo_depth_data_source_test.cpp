// The data source over the C library, on the desktop runtime: what the fills copy and how they
// size arrays and textures, the intrinsics, raw depth timestamps, failures and their messages, and
// that every image acquired is released.
#include <gtest/gtest.h>

#include <cstring>

#include "backends/vimbra/vimbra_native.hpp"
#include "depth/depth_data_source_config.hpp"
#include "depth/depth_source.hpp"
#include "depth/motion_stereo_depth_data_source.hpp"
#include "depth_test_support.hpp"
#include "engine/rendering/texture.hpp"
#include "vimbra_rig.hpp"

namespace kelvaron {
namespace {

using testing::HubTest;
using testing::VimbraRig;

// HubTest's 540 x 1170 portrait screen with its sides swapped, to agree with the landscape
// orientation set beside it.
vimbra::VimbraRuntimeOptions LandscapeOptions() {
  vimbra::VimbraRuntimeOptions options;
  options.orientation = ScreenOrientation::LandscapeLeft;
  options.screenSize = Vec2i(1170, 540);
  return options;
}

// Copies raw texture bytes into typed values; memcpy avoids the alignment and aliasing trouble of
// a pointer cast. Bytes that don't make up a whole T are dropped.
template <typename T>
std::vector<T> PlaneValues(const std::vector<std::uint8_t>& bytes) {
  std::vector<T> out(bytes.size() / sizeof(T));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

// Runs a source against a simulated runtime. `source` is the fixture's own instance, separate from
// the one the hub creates from the config, so most tests can call it directly without starting the
// hub.
class MotionStereoTest : public HubTest {
 protected:
  // HubTest is constructed first, so the engine and camera object already exist when the rig takes
  // them.
  explicit MotionStereoTest(vimbra::VimbraRuntimeOptions options = LandscapeOptions())
      : HubTest("MotionStereoDepthDataSource"), rig(engine, *cameraObject, "room", options) {}
  // The body runs before source, rig and engine are torn down, so an image that a source would
  // give back only in its destructor is also caught.
  ~MotionStereoTest() override {
    EXPECT_EQ(vimbra::LiveNativeImageCount(), 0) << "every acquired image is released";
  }

  // Converts the runtime's depth to the source's element type for direct comparison. Depth() is
  // dereferenced unchecked, so call this only once the runtime has a depth image.
  std::vector<std::int16_t> TrueDepthImage() const {
    const auto& depth = rig.Frame().Depth()->millimetres;
    return std::vector<std::int16_t>(depth.begin(), depth.end());
  }

  // Declared before `source`, so the rig outlives it during destruction.
  VimbraRig rig;
  MotionStereoDepthDataSource source;
};

// Covers two routes to the same class: a default-constructed Assets, which has not been given the
// fixture's temporary root, and the hub, which loads the config HubTest wrote there.
TEST_F(MotionStereoTest, ConfigResourceCreatesTheSourceByClassName) {
  // The program's own asset names this class.
  Assets assets;
  auto config = assets.LoadResource<DepthDataSourceConfig>("DepthDataSourceConfig");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->DepthSourceClassName, "MotionStereoDepthDataSource");
  EXPECT_NE(dynamic_cast<MotionStereoDepthDataSource*>(config->DepthDataSource.get()), nullptr);

  StartHub();
  EXPECT_NE(dynamic_cast<MotionStereoDepthDataSource*>(DepthSource::DepthDataSource()), nullptr);
  EXPECT_TRUE(DepthSource::Initialized());  // the first frame step filled the depth texture
}

TEST_F(MotionStereoTest, FirstTextureFillSizesArrayAndTextureAndDerivesIntrinsics) {
  EXPECT_FALSE(source.Initialized());
  EXPECT_EQ(source.ImageDimensions(), Vec2i(0, 0));
  EXPECT_TRUE(source.DepthArray().empty());

  auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB565, false);
  // Kept to show later that the fill resized this object and did not swap in another.
  Texture2D* const object = texture.get();
  source.UpdateDepthTexture(texture);

  const Vec2i size = rig.Frame().DepthIntrinsics().ImageDimensions;
  ASSERT_EQ(size, Vec2i(160, 120));
  EXPECT_TRUE(source.Initialized());
  EXPECT_EQ(source.ImageDimensions(), size);
  EXPECT_EQ(source.DepthArray(), TrueDepthImage());
  EXPECT_EQ(texture.get(), object);  // resized in place
  EXPECT_EQ(texture->Width(), 160);
  EXPECT_EQ(texture->Height(), 120);
  EXPECT_EQ(texture->Format(), TextureFormat::RGB565);
  EXPECT_FALSE(texture->HasMipmaps());
  EXPECT_EQ(PlaneValues<std::int16_t>(texture->RawData()), source.DepthArray());

  const CameraIntrinsics camera = rig.Frame().TextureIntrinsics();
  // Intrinsics scale with resolution: for a 640 x 480 camera texture the ratio would be 0.25 on
  // both axes, turning a focal length of 500 into 125. The two checks below are exact, so a change
  // in the order of the float arithmetic in the source can fail them.
  const Vec2 ratio(160.0f / camera.ImageDimensions.x, 120.0f / camera.ImageDimensions.y);
  EXPECT_EQ(source.FocalLength(), camera.FocalLength * ratio);
  EXPECT_EQ(source.PrincipalPoint(), camera.PrincipalPoint * ratio);
  // The runtime's own depth intrinsics agree.
  EXPECT_NEAR(source.FocalLength().x, rig.Frame().DepthIntrinsics().FocalLength.x, 1e-4f);
  EXPECT_NEAR(source.PrincipalPoint().y, rig.Frame().DepthIntrinsics().PrincipalPoint.y, 1e-4f);

  // A null texture is created.
  std::shared_ptr<Texture2D> none;
  source.UpdateDepthTexture(none);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Width(), 160);
}

// One texture goes from RGB565 to R8 and back, so both fills must replace the format as well as
// the size.
TEST_F(MotionStereoTest, ConfidenceFillUsesBytesAndTheSingleChannelFormat) {
  auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB565, false);
  source.UpdateConfidenceTexture(texture);
  const auto& confidence = rig.Frame().Raw()->confidence.values;
  EXPECT_EQ(source.ConfidenceArray(), confidence);
  EXPECT_EQ(texture->Format(), TextureFormat::R8);
  EXPECT_EQ(texture->Width(), 160);
  EXPECT_EQ(texture->RawData(), confidence);
  EXPECT_TRUE(source.Initialized());  // any texture fill initializes

  // Raw depth: same layout as depth.
  source.UpdateRawDepthTexture(texture);
  EXPECT_EQ(texture->Format(), TextureFormat::RGB565);
  const auto& raw = rig.Frame().Raw()->depth.millimetres;
  EXPECT_EQ(source.RawDepthArray(), std::vector<std::int16_t>(raw.begin(), raw.end()));
}

// Array fills deliver data without making the source usable for unprojection: size and intrinsics
// stay zero until a texture fill has run.
TEST_F(MotionStereoTest, ArrayFillsLeaveSizeAndIntrinsicsUntouched) {
  EXPECT_EQ(source.UpdateDepthArray(), TrueDepthImage());
  EXPECT_EQ(source.UpdateConfidenceArray().size(), 160u * 120u);
  EXPECT_EQ(source.UpdateRawDepthArray().size(), 160u * 120u);
  EXPECT_FALSE(source.Initialized());
  EXPECT_EQ(source.ImageDimensions(), Vec2i(0, 0));
  EXPECT_EQ(source.FocalLength(), Vec2(0.0f));
}

// Freshness follows the raw image's timestamp, not the number of copies, and asking counts as
// having seen the image.
TEST_F(MotionStereoTest, NewRawDepthReportsEachRawImageOnce) {
  // Two acquisitions of the same raw image: the first call sees the timestamp move, the second
  // does not.
  source.UpdateRawDepthArray();
  EXPECT_TRUE(source.NewRawDepthAvailable());
  source.UpdateRawDepthArray();
  EXPECT_FALSE(source.NewRawDepthAvailable());
  EXPECT_FALSE(source.NewRawDepthAvailable());

  // Frame by frame (raw at 15 Hz, frames at 30 Hz): true exactly in frames with a new raw image,
  // whether or not anybody copied it.
  std::int64_t last = rig.Frame().RawCaptureInfo()->TimestampNs();
  int news = 0;
  // Copying in every third frame mixes frames with and without a copy, so the result must not
  // depend on one. The expected value is worked out independently from the runtime's capture
  // timestamps.
  for (int i = 0; i < 12; ++i) {
    rig.Runtime().Update(1.0 / 30.0);
    const std::int64_t now = rig.Frame().RawCaptureInfo()->TimestampNs();
    const bool fresh = now != last;
    last = now;
    if (i % 3 == 0) source.UpdateRawDepthArray();
    EXPECT_EQ(source.NewRawDepthAvailable(), fresh) << "frame " << i;
    news += fresh;
  }
  // Twelve frames last 0.4 s, which at 15 Hz is about six raw images. The loose bounds make sure
  // that the loop met both fresh and repeated images; otherwise a constant answer could pass.
  EXPECT_GT(news, 3);
  EXPECT_LT(news, 12);
}

TEST_F(MotionStereoTest, RegionConfidenceComesFromTheRuntime) {
  // This region lies within 1170 x 540, while the one at (5000, 5000) lies far outside and gives
  // -1. That differs from the 0 returned when there is no native session.
  const RectI region{400, 100, 300, 200};
  EXPECT_FLOAT_EQ(source.GetRegionConfidence(region),
                  rig.Frame().RegionConfidence(region.x, region.y, region.width, region.height));
  EXPECT_GT(source.GetRegionConfidence(region), 0.0f);
  EXPECT_FLOAT_EQ(source.GetRegionConfidence(RectI{5000, 5000, 10, 10}), -1.0f);
}

TEST_F(MotionStereoTest, WithoutANativeSessionEveryOperationLogsAndDoesNothing) {
  auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB565, false);
  // A successful fill first, so that there are contents which the failing calls could damage.
  // `before` is a copy, since auto drops the reference; bound by reference it would be compared
  // with itself.
  source.UpdateDepthTexture(texture);
  const auto before = source.DepthArray();
  vimbra::VimbraRuntime::SetCurrent(nullptr);
  log.Clear();

  source.UpdateDepthTexture(texture);
  source.UpdateRawDepthTexture(texture);
  source.UpdateConfidenceArray();
  EXPECT_FLOAT_EQ(source.GetRegionConfidence(RectI{0, 0, 100, 100}), 0.0f);
  // One message for each of the four calls above, whether it fills a texture, fills an array or
  // queries a region.
  EXPECT_EQ(log.Messages(LogLevel::Error), std::vector<std::string>(4, "NativeSession is null."));
  EXPECT_EQ(source.DepthArray(), before);
  EXPECT_EQ(texture->Width(), 160);
  // Makes the rig's runtime current again before the fixture is torn down.
  vimbra::VimbraRuntime::SetCurrent(&rig.Runtime());
}

// Same fixture, but the runtime has no depth for the first 0.1 s, which gives the tests a period
// of failed acquisitions.
class MotionStereoDepthLateTest : public MotionStereoTest {
 protected:
  // Static because it is called in the constructor's initializer list, before the base object
  // exists.
  static vimbra::VimbraRuntimeOptions Late() {
    auto options = LandscapeOptions();
    options.depthStartDelay = 0.1;
    return options;
  }
  MotionStereoDepthLateTest() : MotionStereoTest(Late()) {}
};

TEST_F(MotionStereoDepthLateTest, FailedAcquisitionsLogTheirMessageEveryTimeAndKeepContents) {
  auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB565, false);
  for (int i = 0; i < 2; ++i) {
    source.UpdateDepthTexture(texture);
    source.UpdateRawDepthTexture(texture);
    source.UpdateConfidenceTexture(texture);
    source.UpdateRawDepthArray();
  }
  const std::string depth =
      "DepthHelper::AcquireDepthImage could not get depth data, status: "
      "AR_ERROR_NOT_YET_AVAILABLE";
  const std::string raw =
      "DepthHelper::AcquireSparseDepthImage could not get sparse depth data, status: "
      "AR_ERROR_NOT_YET_AVAILABLE";
  const std::string confidence =
      "DepthHelper::AcquireSparseDepthConfidenceImage could not get data, status: "
      "AR_ERROR_NOT_YET_AVAILABLE";
  // Two rounds of four calls give eight messages. The raw text comes up twice per round because
  // the texture fill and the array fill report the same failed acquisition, and repeats are not
  // suppressed.
  EXPECT_EQ(log.Messages(LogLevel::Error),
            (std::vector<std::string>{depth, raw, confidence, raw, depth, raw, confidence, raw}));
  EXPECT_FALSE(source.Initialized());
  EXPECT_TRUE(source.DepthArray().empty());
  EXPECT_EQ(texture->Width(), 2);
  EXPECT_FALSE(source.NewRawDepthAvailable());  // no raw image, the timestamp never moved

  // Once depth arrives the fills succeed; when it goes away again the last image stays.
  for (int i = 0; i < 4; ++i) rig.Runtime().Update(1.0 / 30.0);
  log.Clear();
  source.UpdateDepthTexture(texture);
  ASSERT_TRUE(source.Initialized());
  // Another copy, so that the checks after the failures compare against the contents as they are
  // now.
  const auto last = source.DepthArray();
  // From here acquisition fails with a different status. The texture fill and the array fill log
  // it once each, hence the count of 2.
  rig.Runtime().SetDepthModeSupported(false);
  rig.Runtime().Update(1.0 / 30.0);
  source.UpdateDepthTexture(texture);
  source.UpdateDepthArray();
  EXPECT_EQ(log.Count("AR_ERROR_UNSUPPORTED_CONFIGURATION"), 2);
  EXPECT_EQ(source.DepthArray(), last);
  EXPECT_EQ(PlaneValues<std::int16_t>(texture->RawData()), last);
}

TEST_F(MotionStereoDepthLateTest, HubBeforeDepthAndWhilePausedKeepsRunning) {
  StartHub();
  EXPECT_FALSE(DepthSource::Initialized());
  EXPECT_TRUE(DepthSource::DepthArray().empty());
  EXPECT_TRUE(log.Contains("AR_ERROR_NOT_YET_AVAILABLE"));
  // With the frame run by StartHub this makes six, about 0.2 s, enough to get past the start
  // delay.
  for (int i = 0; i < 5; ++i) Step();
  ASSERT_TRUE(DepthSource::Initialized());

  // Paused, the runtime keeps its last frame: the hub goes on serving it.
  const auto before = DepthSource::GetDepthArraySnapshot();
  // The hub keeps stepping while the runtime is paused. The depth must match the snapshot, and no
  // raw image may be reported as new, because nothing has been captured since.
  rig.Runtime().SetEnabled(false);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(DepthSource::DepthArray(), before);
  EXPECT_FALSE(DepthSource::NewRawDepthAvailable());
  rig.Runtime().SetEnabled(true);
  Step();
  EXPECT_TRUE(DepthSource::Initialized());
}

}  // namespace
}  // namespace kelvaron
