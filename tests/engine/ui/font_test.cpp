// Bad font files (empty, truncated, corrupt, not files at all) are errors naming the file, never
// a crash, and text falls back to the system's face.
#include "engine/ui/font.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/image.hpp"
#include "core/log.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/ui/text_raster.hpp"

namespace kelvaron {
namespace {

namespace fs = std::filesystem;
// Serves both as the face expected after a fallback and as the source of the bytes that the
// damaged files are made from.
const char* const kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(kSystemFont, std::ios::binary);
    // Skipping here also skips the test body, which could not build its files without these bytes.
    if (!in) GTEST_SKIP() << "no system font on this machine";
    std::stringstream text;
    text << in.rdbuf();
    good = text.str();
    // The process id keeps test programs running at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("kelvaron-fonts-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder.ttf");
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  }
  // Draws a line of text with every glyph a font may be asked for; it must not crash.
  static int Ink(Font& font) {
    Image8 image(400, 60, 3);
    DrawText(image, font, "Hello, world! \u00e9\u4e2d\U0001F600 ~", 24, {10, 40}, Color(1, 1, 1, 1));
    int ink = 0;
    // Counts non-zero bytes, not pixels: with three channels one white pixel adds 3.
    for (std::uint8_t v : image.pixels) ink += v != 0;
    return ink;
  }

  std::string good;
  fs::path dir;
};

TEST_F(FontTest, BadFontFilesAreErrorsNamingThem) {
  std::string flipped = good;
  // The first 12 bytes, the file's header, stay intact so that loading gets past it; from there
  // every 97th byte is inverted, at 12, 109, 206 and so on.
  for (std::size_t i = 12; i < flipped.size(); i += 97) flipped[i] = char(~flipped[i]);
  std::string header = good.substr(0, 12) + std::string(4096, '\xff');
  const struct {
    const char* what;
    fs::path path;
  } cases[] = {
      {"empty", Write("empty.ttf", "")},
      {"a few bytes", Write("few.ttf", good.substr(0, 11))},
      {"only the table directory", Write("header.ttf", header)},
      {"truncated", Write("truncated.ttf", good.substr(0, 2000))},
      {"text", Write("text.ttf", "this is not a font at all\n")},
      {"a folder", dir / "folder.ttf"},
      {"a device", "/dev/zero"},
      {"corrupt tables", Write("flipped.ttf", flipped)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto font = Font::Load(c.path.string(), error);
    // Either outcome is accepted for a damaged file. If it opens, drawing must not crash; if it
    // does not, the error must name the path.
    if (font) {
      Ink(*font);  // a damaged font that still opens draws what it can
    } else {
      EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
    }
    // A new library and a new log capture for each case keep the error count to this file alone.
    FontLibrary fonts;
    LogCapture log;
    auto shown = fonts.Get(c.path.string());
    ASSERT_TRUE(shown);
    if (!font) {
      EXPECT_EQ(shown->Path(), kSystemFont) << "text falls back to the default face";
      EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    // Whether the file itself or the fallback is in use, some text must appear.
    EXPECT_GT(Ink(*shown), 0);
  }
}

TEST_F(FontTest, ABadDefaultFontFromTheEnvironmentFallsBackToTheSystemFace) {
  const fs::path bad = Write("env.ttf", good.substr(0, 100));
  ::setenv("KELVARON_FONT", bad.c_str(), 1);
  // Created while the variable is set, which is cleared again right after the lookup so that later
  // tests do not see it.
  FontLibrary fonts;
  LogCapture log;
  auto font = fonts.Get();
  ::unsetenv("KELVARON_FONT");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->Path(), kSystemFont);
  ASSERT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_NE(log.Messages(LogLevel::Error)[0].find(bad.string()), std::string::npos);
  EXPECT_GT(Ink(*font), 100);
}

TEST_F(FontTest, GlyphsAtAbsurdSizesStayWithinTheAtlas) {
  std::string error;
  auto font = Font::Load(kSystemFont, error);
  ASSERT_TRUE(font) << error;
  // The size asked for is 1,073,741,824, far beyond any atlas, so it has to be limited before the
  // glyph is drawn.
  const Font::Glyph& huge = font->GetGlyph(U'W', 1 << 30);
  EXPECT_LE(huge.width, font->Atlas()->Width());
  EXPECT_LE(huge.height, font->Atlas()->Height());
  EXPECT_TRUE(std::isfinite(font->Metrics(-5).ascent));
  // An ordinary size must still give a real glyph after the extreme requests on the same font.
  EXPECT_GT(font->GetGlyph(U'W', 24).width, 5);
}

}  // namespace
}  // namespace kelvaron
