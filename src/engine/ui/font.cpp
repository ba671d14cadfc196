/*
 * Loads a font file into memory, rasterises its glyphs on demand into a shared atlas, and turns
 * UTF-8 text into code points. GetGlyph looks in the cache first; on a miss FreeType renders the
 * outline, Place finds room for it and the pixels are copied into the atlas. When no room is left,
 * ResetAtlas empties cache and atlas together and the glyph is placed again. FontLibrary keeps one
 * loaded Font per file and falls back to the system font.
 */
#include "engine/ui/font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/file_read.hpp"
#include "core/log.hpp"
#include "engine/rendering/texture.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace kelvaron {

// A FreeType face over the font file's bytes, which it reads in place. FreeType checks every
// table it reads, so a truncated or corrupt file fails to open or yields empty glyphs instead of
// reading past its end.
struct Font::Face {
  std::string bytes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes before the library that made it. The bytes, which FreeType reads in place, are a
  // member and so are freed only after this body has run.
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  float Scale(int pixelSize) const {
    return face->units_per_EM > 0 ? float(pixelSize) / float(face->units_per_EM) : 0.0f;
  }
};

namespace {
constexpr int kDefaultAtlasSize = 1024;
// One empty texel to the right of and below each glyph keeps bilinear filtering from picking up
// its neighbour.
constexpr int kPadding = 1;
constexpr int kMaxPixelSize = 1024;  // larger text than the atlas holds is drawn as nothing anyway
constexpr std::size_t kMaxFontFileBytes = std::size_t(64) << 20;
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// 26.6 fixed point to pixels.
float Pixels(FT_Pos v) {
  return float(v) / 64.0f;
}
}  // namespace

Font::Font(std::string path, std::unique_ptr<Face> face, int atlasSize)
    : _path(std::move(path)), _face(std::move(face)), _atlasSize(atlasSize) {
  _atlas = std::make_shared<Texture2D>(_atlasSize, _atlasSize, TextureFormat::R8, false);
  _atlas->SetFilter(FilterMode::Bilinear);
  _atlas->SetWrap(WrapMode::Clamp);
  _atlas->SetName("Font atlas " + _path);
}

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, std::string& error) {
  auto bytes = ReadRegularFile(path, kMaxFontFileBytes);
  if (!bytes) {
    error = "cannot read font " + bytes.Error();
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  // The bytes must be in their final place before FT_New_Memory_Face, which keeps a pointer to
  // them instead of a copy.
  face->bytes = std::move(bytes).Value();
  if (FT_Init_FreeType(&face->library) != 0) {
    error = path + ": cannot start the font engine";
    return nullptr;
  }
  const FT_Error opened = FT_New_Memory_Face(
      face->library, reinterpret_cast<const FT_Byte*>(face->bytes.data()),
      FT_Long(face->bytes.size()), 0, &face->face);
  // The opened test comes first because face->face can be read only after a successful open. A
  // zero em size is refused since every scale divides by it.
  if (opened != 0 || !FT_IS_SCALABLE(face->face) || face->face->units_per_EM == 0) {
    error = path + " is not a font that can be read (" +
            (opened != 0 ? std::string(FT_Error_String(opened) ? FT_Error_String(opened)
                                                               : "FreeType error " +
                                                                     std::to_string(opened))
                         : std::string("no scalable outlines")) +
            ")";
    return nullptr;
  }
  // The constructor is private, so std::make_shared cannot reach it.
  return std::shared_ptr<Font>(new Font(path, std::move(face), kDefaultAtlasSize));
}

Font::LineMetrics Font::Metrics(int pixelSize) const {
  const FT_Face f = _face->face;
  const float s = _face->Scale(std::clamp(pixelSize, 1, kMaxPixelSize));
  const float ascent = float(f->ascender), descent = float(f->descender);
  // The descender is negative, so ascent - descent is the full glyph height. With 2000 units per
  // em, ascender 1900, descender -500 and height 2500, the gap is 100; at 20 pixels that gives 19,
  // -5 and 1.
  const float gap = std::max(0.0f, float(f->height) - (ascent - descent));
  return {ascent * s, descent * s, gap * s};
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) const {
  const FT_Face f = _face->face;
  if (!FT_HAS_KERNING(f)) return 0.0f;
  // Unscaled kerning comes in font units, so the result doesn't depend on the pixel size GetGlyph
  // last set on the face.
  FT_Vector delta{};
  if (FT_Get_Kerning(f, FT_Get_Char_Index(f, FT_ULong(left)), FT_Get_Char_Index(f, FT_ULong(right)),
                     FT_KERNING_UNSCALED, &delta) != 0)
    return 0.0f;
  return float(delta.x) * _face->Scale(std::clamp(pixelSize, 1, kMaxPixelSize));
}

// Shelf packing: glyphs fill rows left to right; a row is as tall as its tallest glyph.
bool Font::Place(int width, int height, int& x, int& y) {
  if (width + kPadding > _atlasSize || height + kPadding > _atlasSize) return false;
  // Starts a new row below the current one when the glyph doesn't fit beside the last. In an empty
  // atlas a 10x12 glyph lands at (0, 0), the next starts at x = 11, and the row is 13 tall so far.
  if (_shelfX + width + kPadding > _atlasSize) {
    _shelfY += _shelfHeight;
    _shelfX = 0;
    _shelfHeight = 0;
  }
  if (_shelfY + height + kPadding > _atlasSize) return false;
  x = _shelfX;
  y = _shelfY;
  _shelfX += width + kPadding;
  _shelfHeight = std::max(_shelfHeight, height + kPadding);
  return true;
}

// Cache and texels must go together, since a cached glyph would otherwise point at texels that are
// overwritten later. Atlas positions taken before a reset no longer hold; the counter lets callers
// notice.
void Font::ResetAtlas() {
  _glyphs.clear();
  _shelfX = _shelfY = _shelfHeight = 0;
  std::fill(_atlas->MutableRawData().begin(), _atlas->MutableRawData().end(), 0);
  _atlas->Apply();
  ++_atlasResets;
  Log::Info("Font atlas of " + _path + " is full; glyphs are baked again");
}

// The returned reference points into _glyphs and is valid until the next ResetAtlas, which a later
// call may trigger, so copy what must last longer.
const Font::Glyph& Font::GetGlyph(char32_t codepoint, int pixelSize) {
  // Clamped before the key is made, so sizes 1024 and 5000 share one entry.
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  auto key = std::make_pair(pixelSize, codepoint);
  if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;

  Glyph glyph;
  const FT_Face f = _face->face;
  // Unhinted outlines at the em size, as the layout's metrics assume.
  if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize)) != 0 ||
      FT_Load_Glyph(f, FT_Get_Char_Index(f, FT_ULong(codepoint)), FT_LOAD_NO_HINTING) != 0)
    return _glyphs[key] = glyph;  // a glyph the font cannot give is drawn as nothing
  const FT_GlyphSlot slot = f->glyph;
  // A 16.16 fixed-point value: 655360 is 10 pixels. It is set before the early returns below, so a
  // glyph that can't be drawn still moves the pen.
  glyph.advance = float(slot->linearHoriAdvance) / 65536.0f;
  // Glyphs larger than the whole atlas are drawn as nothing, so they are never rendered.
  if (Pixels(slot->metrics.width) + 2 * kPadding >= float(_atlasSize) ||
      Pixels(slot->metrics.height) + 2 * kPadding >= float(_atlasSize) ||
      FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return _glyphs[key] = glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return _glyphs[key] = glyph;
  glyph.width = int(bitmap.width);
  glyph.height = int(bitmap.rows);
  // bitmap_top is the height of the top edge above the baseline. With a top of 10 and 12 rows, y
  // runs from -2 to 10.
  glyph.bitmapMin = Vec2(float(slot->bitmap_left), float(slot->bitmap_top - glyph.height));
  glyph.bitmapMax = Vec2(float(slot->bitmap_left + glyph.width), float(slot->bitmap_top));
  if (!glyph.Empty()) {
    int ax = 0, ay = 0;
    if (!Place(glyph.width, glyph.height, ax, ay)) {
      ResetAtlas();
      if (!Place(glyph.width, glyph.height, ax, ay)) {
        glyph.width = glyph.height = 0;
        return _glyphs[key] = glyph;
      }
    }
    glyph.atlasX = ax;
    glyph.atlasY = ay;
    auto& data = _atlas->MutableRawData();
    for (int row = 0; row < glyph.height; ++row) {
      // A negative pitch means the rows are stored bottom up, so they are read from the far end to
      // keep the atlas top down.
      const unsigned char* from =
          bitmap.pitch >= 0 ? bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch
                            : bitmap.buffer + std::ptrdiff_t(glyph.height - 1 - row) * -bitmap.pitch;
      std::memcpy(data.data() + std::size_t(ay + row) * std::size_t(_atlasSize) + std::size_t(ax),
                  from, std::size_t(glyph.width));
    }
    _atlas->Apply();
  }
  return _glyphs[key] = glyph;
}

std::string FontLibrary::DefaultFontPath() {
  if (const char* env = std::getenv("KELVARON_FONT"); env && *env) return env;
  return kSystemFont;
}

std::shared_ptr<Font> FontLibrary::Get(const std::string& path) {
  const std::string file = path.empty() ? DefaultFontPath() : path;
  auto it = _fonts.find(file);
  if (it != _fonts.end()) return it->second;
  std::string error;
  auto font = Font::Load(file, error);
  if (!font) {
    // Text falls back to the system's face rather than disappearing.
    const bool fallback = file != kSystemFont;
    Log::Error(error + (fallback ? "; text uses " + std::string(kSystemFont) + " instead"
                                 : " (the UI's default font; install fonts-dejavu-core)"));
    if (fallback) font = Get(kSystemFont);
  }
  // A failed font is stored too, as the fallback or as null, so later calls neither read the file
  // again nor repeat the error.
  _fonts[file] = font;
  return font;
}

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    int length = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    // Covers a byte that can't start a sequence and a sequence cut off by the end of the text.
    if (length == 0 || i + length > n) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits. For E2 82 AC the length is 3 and the mask 0x0F,
    // leaving 2; the next bytes add six bits each, giving 0x82 and then U+20AC.
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    bool ok = true;
    for (int k = 1; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      // Skips one byte only, so the characters after a broken lead survive: E2 41 42 becomes
      // U+FFFD, A, B.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

}  // namespace kelvaron
