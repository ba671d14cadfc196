#pragma once
// TrueType and OpenType fonts for the UI, read through FreeType: glyphs rasterised on first use
// into one single-channel atlas texture per font (coverage 0..255), at the pixel sizes text is
// drawn at (1 to 1024 pixels). A file that is not a font, or is truncated or corrupt, fails to
// load with an error naming it; glyphs a damaged font cannot give are drawn as nothing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math.hpp"

namespace kelvaron {

class Texture2D;

class Font {
 public:
  struct Glyph {
    float advance = 0;     // pen advance in pixels
    Vec2 bitmapMin{0.0f};  // bitmap box relative to the pen on the baseline, y up, pixels
    Vec2 bitmapMax{0.0f};
    // Atlas texels of the bitmap: column, row of its top-left texel, and size.
    int atlasX = 0, atlasY = 0, width = 0, height = 0;
    bool Empty() const { return width == 0 || height == 0; }
  };
  struct LineMetrics {
    float ascent = 0;   // above the baseline, pixels
    float descent = 0;  // below the baseline, negative, pixels
    float lineGap = 0;
    float LineHeight() const { return ascent - descent + lineGap; }
  };

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Reads a TrueType file; null with `error` set when it cannot be read or is not a font.
  static std::shared_ptr<Font> Load(const std::string& path, std::string& error);
  const std::string& Path() const { return _path; }

  LineMetrics Metrics(int pixelSize) const;
  // The glyph of a code point at a pixel size (the font's missing-glyph box for unknown ones).
  const Glyph& GetGlyph(char32_t codepoint, int pixelSize);
  float Kerning(char32_t left, char32_t right, int pixelSize) const;

  // The atlas: R8, row 0 is the top row of the first shelf. When it is full, it is cleared and
  // glyphs are baked again as they are asked for.
  const std::shared_ptr<Texture2D>& Atlas() const { return _atlas; }
  int AtlasResets() const { return _atlasResets; }

 private:
  struct Face;
  Font(std::string path, std::unique_ptr<Face> face, int atlasSize);
  bool Place(int width, int height, int& x, int& y);
  void ResetAtlas();

  std::string _path;
  std::unique_ptr<Face> _face;
  std::shared_ptr<Texture2D> _atlas;
  int _atlasSize;
  int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
  int _atlasResets = 0;
  std::map<std::pair<int, char32_t>, Glyph> _glyphs;
};

// The fonts in use, by file; the default font is found on the system at run time.
class FontLibrary {
 public:
  // $KELVARON_FONT when set, else the system's DejaVu Sans.
  static std::string DefaultFontPath();
  // The font at `path` (the default for an empty path), loaded once. A font that cannot be read
  // is logged once, naming it, and the system's DejaVu Sans stands in for it; null only when
  // that cannot be read either.
  std::shared_ptr<Font> Get(const std::string& path = {});

 private:
  std::map<std::string, std::shared_ptr<Font>> _fonts;
};

// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

}  // namespace kelvaron
