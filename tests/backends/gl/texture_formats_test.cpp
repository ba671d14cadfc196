// Texture formats on the GPU: depth values through the 5-6-5 and 16-bit paths, uploads and
// read-backs in every format, device copies.
#include <cstring>

#include "core/log.hpp"
#include "engine/rendering/texture.hpp"
#include "gl_fixture.hpp"

namespace kelvaron::testing {
namespace {

// Renders, for every texel of a 256 x 256 source, the 16-bit value a shader reassembles.
constexpr const char* kDecode565 = R"(
#include "kelvaron.glsl"
uniform sampler2D _MainTex;
#pass Decode
#fragment
in vec2 v_uv;
out vec4 value;
void main() { value = vec4(KvDecodeDepthMillimetres(texture(_MainTex, v_uv).rgb)); }
)";

// A sampled R16 texel arrives as a fraction from 0 to 1. Scaling by 65535 and rounding restores
// the exact integer, which a 32-bit float can hold.
constexpr const char* kDecodeR16 = R"(
uniform sampler2D _MainTex;
#pass Decode
#fragment
in vec2 v_uv;
out vec4 value;
void main() { value = vec4(round(texture(_MainTex, v_uv).r * 65535.0)); }
)";

// Builds a texture in which texel (v % 256, v / 256) holds the 16-bit value v, so a read-back can
// be checked by index alone. For example 0x1234 is stored as bytes 34 12 at texel (52, 18).
std::shared_ptr<Texture2D> AllSixteenBitValues(TextureFormat format) {
  auto texture = std::make_shared<Texture2D>(256, 256, format, false);
  // Point sampling returns single texels; blending neighbours would mix the packed bits of
  // unrelated values.
  texture->SetFilter(FilterMode::Point);
  std::vector<std::uint8_t> bytes(256 * 256 * 2);
  for (int v = 0; v < 65536; ++v) {
    bytes[2 * v] = static_cast<std::uint8_t>(v & 0xFF);  // little-endian, low byte first
    bytes[2 * v + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  EXPECT_TRUE(texture->LoadRawTextureData(bytes.data(), bytes.size()));
  return texture;
}

class TextureFormatsTest : public GlTest {};

TEST_F(TextureFormatsTest, EverySixteenBitValueSurvivesTheDepthPaths) {
  struct Case {
    TextureFormat format;
    const char* shader;
  };
  for (Case c : {Case{TextureFormat::RGB565, kDecode565}, Case{TextureFormat::R16, kDecodeR16}}) {
    auto source = AllSixteenBitValues(c.format);
    // Source and target have the same size, so each output pixel samples one texel centre, and the
    // float format holds the values 0 to 65535 exactly.
    auto target = Target(256, 256, TextureFormat::RFloat);
    // The temporary material lives until the end of this statement, which covers the blit.
    device().Blit(source.get(), target.get(), MaterialFrom("Test/Decode", c.shader).get(), 0);
    std::vector<float> decoded = Read<float>(*target);
    ASSERT_EQ(decoded.size(), 65536u);
    int wrong = 0, firstWrong = -1;
    // Mismatches are counted and only the first is kept, so a broken format gives one message
    // instead of thousands.
    for (int v = 0; v < 65536; ++v)
      if (decoded[static_cast<std::size_t>(v)] != static_cast<float>(v) && wrong++ == 0) firstWrong = v;
    EXPECT_EQ(wrong, 0) << "format " << static_cast<int>(c.format) << ", first wrong value "
                        << firstWrong << " read as " << decoded[std::size_t(std::max(firstWrong, 0))];
  }
}

TEST_F(TextureFormatsTest, UploadedBytesReadBackUnchangedInEveryFormat) {
  for (TextureFormat f : {TextureFormat::RGB565, TextureFormat::R8, TextureFormat::R16,
                          TextureFormat::RGBA8, TextureFormat::RGBAHalf, TextureFormat::RGBAFloat,
                          TextureFormat::RFloat, TextureFormat::RGFloat}) {
    // Odd sizes catch row-alignment mistakes.
    auto texture = std::make_shared<Texture2D>(7, 5, f, false);
    // The texture itself tells how many bytes its format needs, so the loop has no size table to
    // maintain.
    std::vector<std::uint8_t> bytes(texture->RawData().size());
    const bool isFloat = f == TextureFormat::RGBAFloat || f == TextureFormat::RFloat ||
                         f == TextureFormat::RGFloat;
    // Because 37 is odd, the pattern runs through 256 different byte values before it repeats, so
    // shifted or swapped bytes are noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    if (isFloat)  // finite floats only: NaN payloads need not survive
      for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        // The offset advances by 4, so the floats count up in whole steps: -3, -2, -1 and so on.
        float v = static_cast<float>(i) * 0.25f - 3.0f;
        std::memcpy(&bytes[i], &v, 4);
      }
    // The high byte of a half float holds the sign and the exponent. The mask clears the top
    // exponent bit, so the exponent can never be all ones, which would mean infinity or NaN: 0x7E
    // becomes 0x3A.
    if (f == TextureFormat::RGBAHalf)
      for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2) bytes[i + 1] &= 0x3B;  // finite halves
    ASSERT_TRUE(texture->LoadRawTextureData(bytes.data(), bytes.size()));
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(device().ReadTexture(*texture, back));
    EXPECT_EQ(back, bytes) << "format " << static_cast<int>(f);
  }
}

TEST_F(TextureFormatsTest, DeviceCopiesEqualTheirSourceAndMarkTheCpuCopyStale) {
  auto source = AllSixteenBitValues(TextureFormat::RGB565);
  auto copy = std::make_shared<Texture2D>(256, 256, TextureFormat::RGB565, false);
  ASSERT_TRUE(device().CopyTexture(*source, *copy));
  // After a device copy only the GPU side holds the new content, so RawData is not compared until
  // ReadTexture has run.
  EXPECT_TRUE(copy->GpuNewer());
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(device().ReadTexture(*copy, back));
  EXPECT_EQ(back, source->RawData());
  // Reading back also refreshed the texture's own CPU copy and cleared the flag, so RawData and
  // GetPixel16 can be used from here on.
  EXPECT_FALSE(copy->GpuNewer());
  EXPECT_EQ(copy->RawData(), source->RawData());
  // The last texel holds the highest value: 255 * 256 + 255.
  EXPECT_EQ(copy->GetPixel16(255, 255), 65535);

  // Render textures copy the same way.
  auto a = Target(4, 4, TextureFormat::RFloat), b = Target(4, 4, TextureFormat::RFloat);
  device().Blit(nullptr, a.get(), MaterialFrom("Test/Coord", R"(
#pass P
#fragment
out vec4 c;
void main() { c = vec4(gl_FragCoord.x + 10.0 * gl_FragCoord.y); }
)").get(), 0);
  ASSERT_TRUE(device().CopyTexture(*a, *b));
  EXPECT_EQ(Read<float>(*b), Read<float>(*a));
  // Index 5 is pixel (1, 1) of the 4 x 4 target. Fragment coordinates lie at pixel centres, so the
  // value is 1.5 + 15 = 16.5.
  EXPECT_EQ(Read<float>(*b)[5], 1.5f + 10.0f * 1.5f);
}

TEST_F(TextureFormatsTest, CopiesBetweenMismatchedTexturesFailWithAnError) {
  LogCapture log;
  Texture2D small(2, 2, TextureFormat::RGBA8, false), large(4, 4, TextureFormat::RGBA8, false),
      other(2, 2, TextureFormat::R8, false);
  // The first pair differs in size, the second only in format; each refusal logs one error.
  EXPECT_FALSE(device().CopyTexture(small, large));
  EXPECT_FALSE(device().CopyTexture(small, other));
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(TextureFormatsTest, RenderTexturesRegenerateMipmapsAfterRendering) {
  // The last argument asks for mipmaps. Level 6 is a single texel, since 64 halves six times to 1.
  auto target = std::make_shared<RenderTexture>(64, 64, TextureFormat::RGBAFloat, false, true);
  auto material = MaterialFrom("Test/Stripes", R"(
#pass P
#fragment
out vec4 c;
void main() { c = vec4(mod(floor(gl_FragCoord.x), 2.0)); }
)");
  device().Blit(nullptr, target.get(), material.get(), 0);
  // The smallest level averages the stripes; sampling it through a second pass reads 0.5.
  auto probe = Target(1, 1, TextureFormat::RFloat);
  device().Blit(target.get(), probe.get(), MaterialFrom("Test/Lod", R"(
uniform sampler2D _MainTex;
#pass P
#fragment
out vec4 c;
void main() { c = textureLod(_MainTex, vec2(0.5), 6.0); }
)").get(), 0);
  // Half the columns are 0 and half are 1, so the average is 0.5 only if the levels were rebuilt
  // after the stripes were drawn.
  EXPECT_NEAR(Read<float>(*probe)[0], 0.5f, 1e-3f);
}

}  // namespace
}  // namespace kelvaron::testing
