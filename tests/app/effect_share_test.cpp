// The check that a demo's effect shows: how a tour section states it, and how two renderings of
// one frame are compared.
#include <gtest/gtest.h>

#include "effect_share.hpp"

namespace kelvaron::app {
namespace {

using Json = nlohmann::json;

TEST(EffectShare, ReadsTheSectionAndSaysWhatIsWrong) {
  struct Case {
    const char* section;
    const char* error;  // empty: read
  };
  // Order matters here: the third entry is read again by its index after the loop.
  const Case cases[] = {
      {R"({})", ""},
      {R"({"effect": {"hide": ["Virtual Objects"], "share": [0.01, 0.5]}})", ""},
      {R"({"effect": {"hide": ["Sun"], "share": [0.0, 1.0], "count": "brighter"}})", ""},
      {R"({"effect": []})", "/tour/effect: expected an object"},
      {R"({"effect": {"share": [0.1, 0.2]}})", "/tour/effect/hide: expected a list of object names"},
      {R"({"effect": {"hide": [3], "share": [0.1, 0.2]}})", "/tour/effect/hide: expected object names"},
      {R"({"effect": {"hide": ["A"], "share": [0.5, 0.2]}})", "/tour/effect/share: expected [least, most]"},
      {R"({"effect": {"hide": ["A"], "share": [0.1, 1.5]}})", "/tour/effect/share: expected [least, most]"},
      {R"({"effect": {"hide": ["A"], "share": [0.1, 0.2], "count": "darker"}})",
       "/tour/effect/count: expected"},
      {R"({"effect": {"hide": ["A"], "share": [0.1, 0.2], "colour": 1}})",
       "/tour/effect: unknown key \"colour\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    EffectCheck check;
    // The second argument is the prefix of the error's path, which is why the expected texts start
    // with /tour.
    const std::string error = ReadEffectCheck(Json::parse(c.section), "demo.json: /tour", check);
    // An empty expected text needs its own branch, because searching for an empty string succeeds
    // in every message.
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
  EffectCheck check;
  ASSERT_EQ(ReadEffectCheck(Json::parse(cases[2].section), "x", check), "");
  // The third section names only the Sun, gives 1.0 as its upper share and asks for brighter
  // pixels, so each of these fields must have come from the JSON.
  EXPECT_EQ(check.hide, std::vector<std::string>{"Sun"});
  EXPECT_TRUE(check.brighterOnly);
  EXPECT_DOUBLE_EQ(check.most, 1.0);
}

TEST(EffectShare, CountsPixelsThatChangeBeyondNoise) {
  // Both images have 100 pixels of four channels, so one changed pixel is worth 0.01 of the share.
  Image8 a(10, 10, 4), b(10, 10, 4);
  for (auto& p : a.pixels) p = 100;
  b = a;
  EXPECT_DOUBLE_EQ(DifferingShare(a, b), 0.0);
  // Noise of a few levels everywhere is no effect; a quarter of the pixels changed is.
  for (std::size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = static_cast<std::uint8_t>(100 + (i % 3) * 8);
  EXPECT_DOUBLE_EQ(DifferingShare(a, b), 0.0);
  // Index i * 4 + 1 is the second channel of pixel i. Pixels 0 to 24 fall to 10 there, 90 below
  // the other image.
  for (int i = 0; i < 25; ++i) b.pixels[static_cast<std::size_t>(i) * 4 + 1] = 10;  // darker green
  for (int i = 25; i < 35; ++i) b.pixels[static_cast<std::size_t>(i) * 4] = 200;  // brighter red
  // The two groups do not overlap: 25 darker and 10 brighter pixels of 100 give 0.35.
  EXPECT_DOUBLE_EQ(DifferingShare(b, a), 0.35);
  // Brighter is judged for the first image against the second, so the order of arguments matters:
  // only the 10 raised pixels count.
  EXPECT_DOUBLE_EQ(DifferingShare(b, a, /*brighterOnly=*/true), 0.10);
  EXPECT_DOUBLE_EQ(DifferingShare(a, Image8(5, 5, 4)), 1.0) << "frames that do not match";
}

}  // namespace
}  // namespace kelvaron::app
