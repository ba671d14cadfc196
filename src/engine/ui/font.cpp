#include "engine/ui/font.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/log.hpp"
#include "engine/rendering/texture.hpp"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace kelvaron {

struct Font::Face {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  float Scale(int pixelSize) const {
    return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));
  }
};

namespace {
constexpr int kDefaultAtlasSize = 1024;
constexpr int kPadding = 1;
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}  // namespace

Font::Font(std::string path, std::unique_ptr<Face> face, int atlasSize)
    : path_(std::move(path)), face_(std::move(face)), atlasSize_(atlasSize) {
  atlas_ = std::make_shared<Texture2D>(atlasSize_, atlasSize_, TextureFormat::R8, false);
  atlas_->SetFilter(FilterMode::Bilinear);
  atlas_->SetWrap(WrapMode::Clamp);
  atlas_->SetName("Font atlas " + path_);
}

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open font " + path;
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  face->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  int offset = stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
  if (face->bytes.size() < 12 || offset < 0 ||
      !stbtt_InitFont(&face->info, face->bytes.data(), offset)) {
    error = path + " is not a TrueType font";
    return nullptr;
  }
  return std::shared_ptr<Font>(new Font(path, std::move(face), kDefaultAtlasSize));
}

Font::LineMetrics Font::Metrics(int pixelSize) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face_->info, &ascent, &descent, &gap);
  float s = face_->Scale(pixelSize);
  return {ascent * s, descent * s, gap * s};
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) const {
  return stbtt_GetCodepointKernAdvance(&face_->info, static_cast<int>(left),
                                       static_cast<int>(right)) *
         face_->Scale(pixelSize);
}

// Shelf packing: glyphs fill rows left to right; a row is as tall as its tallest glyph.
bool Font::Place(int width, int height, int& x, int& y) {
  if (width + kPadding > atlasSize_ || height + kPadding > atlasSize_) return false;
  if (shelfX_ + width + kPadding > atlasSize_) {
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  if (shelfY_ + height + kPadding > atlasSize_) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += width + kPadding;
  shelfHeight_ = std::max(shelfHeight_, height + kPadding);
  return true;
}

void Font::ResetAtlas() {
  glyphs_.clear();
  shelfX_ = shelfY_ = shelfHeight_ = 0;
  std::fill(atlas_->MutableRawData().begin(), atlas_->MutableRawData().end(), 0);
  atlas_->Apply();
  ++atlasResets_;
  Log::Info("Font atlas of " + path_ + " is full; glyphs are baked again");
}

const Font::Glyph& Font::GetGlyph(char32_t codepoint, int pixelSize) {
  pixelSize = std::max(1, pixelSize);
  auto key = std::make_pair(pixelSize, codepoint);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  const stbtt_fontinfo* info = &face_->info;
  int index = stbtt_FindGlyphIndex(info, static_cast<int>(codepoint));
  float scale = face_->Scale(pixelSize);
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(info, index, &advance, &bearing);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(info, index, scale, scale, &x0, &y0, &x1, &y1);

  Glyph glyph;
  glyph.advance = advance * scale;
  glyph.width = std::max(0, x1 - x0);
  glyph.height = std::max(0, y1 - y0);
  // stb's boxes are y down from the baseline.
  glyph.bitmapMin = Vec2(static_cast<float>(x0), static_cast<float>(-y1));
  glyph.bitmapMax = Vec2(static_cast<float>(x1), static_cast<float>(-y0));
  if (!glyph.Empty()) {
    int ax = 0, ay = 0;
    if (!Place(glyph.width, glyph.height, ax, ay)) {
      ResetAtlas();
      if (!Place(glyph.width, glyph.height, ax, ay)) {
        glyph.width = glyph.height = 0;  // larger than the whole atlas: drawn as nothing
        return glyphs_[key] = glyph;
      }
    }
    glyph.atlasX = ax;
    glyph.atlasY = ay;
    auto& data = atlas_->MutableRawData();
    stbtt_MakeGlyphBitmap(info, data.data() + ay * atlasSize_ + ax, glyph.width, glyph.height,
                          atlasSize_, scale, scale, index);
    atlas_->Apply();
  }
  return glyphs_[key] = glyph;
}

std::string FontLibrary::DefaultFontPath() {
  if (const char* env = std::getenv("KELVARON_FONT"); env && *env) return env;
  return kSystemFont;
}

std::shared_ptr<Font> FontLibrary::Get(const std::string& path) {
  const std::string file = path.empty() ? DefaultFontPath() : path;
  auto it = fonts_.find(file);
  if (it != fonts_.end()) return it->second;
  std::string error;
  auto font = Font::Load(file, error);
  if (!font) {
    Log::Error(error + (path.empty() ? " (the UI's default font; install fonts-dejavu-core)" : ""));
  }
  fonts_[file] = font;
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
    if (length == 0 || i + length > n) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    bool ok = true;
    for (int k = 1; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

}  // namespace kelvaron
