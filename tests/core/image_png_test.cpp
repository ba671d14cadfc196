// Images through PNG files: exact round trips, layout conversions and clear errors.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/image.hpp"
#include "support/shared_data.hpp"

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary directory, named after the process id and the test, so test
// processes running at the same time do not share files. TearDown removes it with its contents.
class ImagePng : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    _dir = fs::temp_directory_path() /
           ("kelvaron_image_" + std::to_string(getpid()) + "_" + info->name());
    fs::create_directories(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  std::string Path(const std::string& name) const { return (_dir / name).string(); }

  void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test reads the file back.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  fs::path _dir;
};

// Sums are cut to 8 bits: at x 36, y 10, channel 3 the sum is 252 + 310 + 192 = 754, stored as
// 242. Adjacent columns, rows and channels differ, so a reader that swaps or shifts them fails the
// comparison.
Image8 Pattern8(int width, int height, int channels) {
  Image8 image(width, height, channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        image.At(x, y, c) = static_cast<std::uint8_t>(x * 7 + y * 31 + c * 64);
  return image;
}

TEST_F(ImagePng, EightBitRoundTripsForEveryChannelCount) {
  for (int channels = 1; channels <= 4; ++channels) {
    SCOPED_TRACE(channels);
    const Image8 original = Pattern8(37, 11, channels);  // odd sizes catch stride mistakes
    const std::string path = Path("c" + std::to_string(channels) + ".png");
    ASSERT_TRUE(WritePng(path, original).Ok());
    const Result<Image8> read = ReadPng8(path);
    ASSERT_TRUE(read.Ok()) << read.Error();
    EXPECT_EQ(*read, original);
  }
}

TEST_F(ImagePng, SixteenBitRoundTripsExactlyAndIsBigEndianInTheFile) {
  Image16 depth(5, 3);
  const std::uint16_t values[] = {0, 1, 255, 256, 0x1234, 0x8000, 32767, 65535};
  // The 8 values repeat over the 15 samples. Sample 4, at (4, 0), is 0x1234 and sample 7, at (2,
  // 1), is 65535; the 8-bit checks below rely on both places.
  for (std::size_t i = 0; i < depth.pixels.size(); ++i)
    depth.pixels[i] = values[i % std::size(values)];
  const std::string path = Path("depth.png");
  ASSERT_TRUE(WritePng(path, depth, 1).Ok());
  const Result<Image16> read = ReadPng16(path);
  ASSERT_TRUE(read.Ok()) << read.Error();
  EXPECT_EQ(*read, depth);

  // Read at 8 bits, libpng keeps each sample's high byte (rounded): 0x1234 -> 0x12, not 0x34.
  const Result<Image8> coarse = ReadPng8(path);
  ASSERT_TRUE(coarse.Ok()) << coarse.Error();
  EXPECT_EQ(coarse->channels, 1);
  EXPECT_EQ(coarse->At(4, 0), 0x12);
  EXPECT_EQ(coarse->At(2, 1), 0xff);  // 65535
}

TEST_F(ImagePng, ConvertsChannelLayoutsOnRead) {
  Image8 grey(2, 1, 1);
  grey.At(0, 0) = 10;
  grey.At(1, 0) = 200;
  ASSERT_TRUE(WritePng(Path("grey.png"), grey).Ok());
  // Grey is copied into the three colours, and the alpha the file lacks becomes 255.
  const Result<Image8> rgba = ReadPng8(Path("grey.png"), 4);
  ASSERT_TRUE(rgba.Ok()) << rgba.Error();
  EXPECT_EQ(rgba->channels, 4);
  EXPECT_EQ(rgba->pixels, (std::vector<std::uint8_t>{10, 10, 10, 255, 200, 200, 200, 255}));

  Image8 colour(3, 1, 4);
  // The low alpha of 9 shows that reading 3 channels drops alpha without scaling the colours by
  // it: red must stay 255.
  colour.pixels = {255, 0, 0, 9, 0, 255, 0, 9, 255, 255, 255, 9};
  ASSERT_TRUE(WritePng(Path("colour.png"), colour).Ok());
  const Result<Image8> rgb = ReadPng8(Path("colour.png"), 3);
  ASSERT_TRUE(rgb.Ok()) << rgb.Error();
  EXPECT_EQ(rgb->pixels, (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 255, 255, 255}));
  const Result<Image8> luminance = ReadPng8(Path("colour.png"), 1);
  ASSERT_TRUE(luminance.Ok()) << luminance.Error();
  ASSERT_EQ(luminance->pixels.size(), 3u);
  // 0.2126 * 255 is about 54.2 and, for green, 0.7152 * 255 about 182.4; the margin of 2 leaves
  // room for rounding. White must come back as exactly 255.
  EXPECT_NEAR(luminance->pixels[0], 54, 2);   // red weighs 0.2126
  EXPECT_NEAR(luminance->pixels[1], 182, 2);  // green weighs 0.7152
  EXPECT_EQ(luminance->pixels[2], 255);
}

TEST_F(ImagePng, FlipRowsReversesRowOrder) {
  Image8 image = Pattern8(3, 4, 2);
  const Image8 original = image;
  image.FlipRows();
  // Row 0 must now hold old row 3, and row 1 old row 2. The 3-row image below covers the odd case,
  // where the middle row stays in place.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(image.At(x, y, 1), original.At(x, 3 - y, 1));
  Image16 depth(1, 3);
  depth.pixels = {1, 2, 3};
  depth.FlipRows();
  EXPECT_EQ(depth.pixels, (std::vector<std::uint16_t>{3, 2, 1}));
}

TEST_F(ImagePng, FailuresSayWhatAndWhere) {
  // Generic, so it takes the results of both readers and of WritePng. The text may stand anywhere
  // in the message, since the directory in the path differs from run to run.
  auto expectError = [](const auto& result, const std::string& text) {
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.Error().find(text), std::string::npos) << result.Error();
  };
  expectError(ReadPng8(Path("missing.png")), "missing.png: cannot open (No such file or directory)");
  expectError(ReadPng16(Path("missing.png")), "cannot open");

  WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  expectError(ReadPng8(Path("text.png")), "text.png: invalid PNG: not a PNG file");

  std::vector<std::uint8_t> good = *EncodePng(Pattern8(64, 64, 3));
  // The first half keeps the signature and header intact, so the failure has to come from the
  // missing image data.
  WriteBytes("truncated.png",
             std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));
  expectError(ReadPng8(Path("truncated.png")), "truncated.png: invalid PNG");
  std::vector<std::uint8_t> corrupt = good;
  for (std::size_t i = 60; i < 90; ++i) corrupt[i] ^= 0x5a;  // inside the image data
  WriteBytes("corrupt.png", corrupt);
  expectError(ReadPng8(Path("corrupt.png")), "corrupt.png: invalid PNG");
  EXPECT_FALSE(DecodePng8({}).Ok());

  WriteBytes("rgb.png", good);
  expectError(ReadPng16(Path("rgb.png")), "expected a 16-bit grey PNG, found 8-bit RGB");

  // A small file whose header claims 20000 x 20000 pixels is refused before any row is made.
  std::vector<std::uint8_t> huge = good;
  // The 8-byte signature, 4-byte length and 4-byte type put the width at 16 and the height at 20.
  // The bytes 00 00 4e 20 are 78 * 256 + 32 = 20000.
  for (int i : {16, 20}) {  // IHDR width and height, big-endian
    huge[i] = 0x00, huge[i + 1] = 0x00, huge[i + 2] = 0x4e, huge[i + 3] = 0x20;
  }
  // The checksum must match the changed header, or the file could be refused for that instead of
  // its size. It covers bytes 12 to 28, so it is stored from byte 29, highest byte first.
  const uLong crc = crc32(0, huge.data() + 12, 17);  // over "IHDR" and its 13 bytes
  for (int k = 0; k < 4; ++k) huge[29 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
  WriteBytes("huge.png", huge);
  expectError(ReadPng8(Path("huge.png")), "huge.png: invalid PNG: image is too large");

  Image8 wrongSize(4, 4, 3);
  wrongSize.pixels.pop_back();
  expectError(WritePng(Path("wrong.png"), wrongSize), "47 samples, expected 48");
  expectError(WritePng(Path("empty.png"), Image8()), "empty image");
  expectError(WritePng(Path("no/such/dir/a.png"), Pattern8(2, 2, 1)), "cannot create");
  EXPECT_FALSE(fs::exists(Path("wrong.png")));
}

// Files written by another encoder: the sample RGB-D recording's depth and colour frames.
TEST_F(ImagePng, ReadsRecordedDepthAndColourFrames) {
  const fs::path data = SharedTestData("tum-pairs/fr1_xyz");
  const fs::path depthPath = data / "depth/1305031102.160407.png";
  const fs::path colourPath = data / "rgb/1305031102.175304.png";
  if (!fs::exists(depthPath) || !fs::exists(colourPath)) GTEST_SKIP() << "no sample data";

  const Result<Image16> depth = ReadPng16(depthPath.string());
  ASSERT_TRUE(depth.Ok()) << depth.Error();
  EXPECT_EQ(depth->width, 640);
  EXPECT_EQ(depth->height, 480);
  // 5000 per metre: a desk scene lies between a few decimetres and a few metres.
  const std::uint16_t centre = depth->At(320, 240);
  // In file units the bounds are 1500 and 25000, so a centre sample of 0 fails too.
  EXPECT_GT(centre, 0.3 * 5000);
  EXPECT_LT(centre, 5.0 * 5000);
  ASSERT_TRUE(WritePng(Path("copy.png"), *depth).Ok());
  EXPECT_EQ(*ReadPng16(Path("copy.png")), *depth);

  const Result<Image8> colour = ReadPng8(colourPath.string());
  ASSERT_TRUE(colour.Ok()) << colour.Error();
  EXPECT_EQ(colour->channels, 3);
  EXPECT_EQ(colour->pixels.size(), 640u * 480u * 3u);
}

TEST(Result, HoldsValueOrMessage) {
  Result<int> ok = 5;
  Result<int> failed = Fail("broken");
  EXPECT_TRUE(ok);
  EXPECT_EQ(*ok, 5);
  EXPECT_TRUE(ok.Error().empty());
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.Error(), "broken");
  EXPECT_EQ(failed.ValueOr(7), 7);
  // Asking a failed result for its value throws; ValueOr above gives the fallback instead.
  EXPECT_THROW((void)failed.Value(), std::logic_error);
  EXPECT_EQ(Result<int>(Fail("")).Error(), "unknown error");
  Result<void> done;
  EXPECT_TRUE(done.Ok());
  EXPECT_EQ(Result<void>(Fail("no")).Error(), "no");
}

}  // namespace
}  // namespace kelvaron
