// Font files: loaded, measured and drawn.
#include "core/image.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/text_raster.hpp"
#include "fuzz_support.hpp"

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::WriteInput("fonts/fuzz.ttf", data, size);
  std::string error;
  auto font = Font::Load(path.string(), error);
  if (!font) return 0;
  Image8 image(96, 32, 3);
  // The text mixes one-, two- and three-byte UTF-8 sequences (A and g, then é, then €), so
  // decoding and glyph lookup go beyond ASCII with whatever font was loaded.
  DrawText(image, *font, "Ag\xc3\xa9\xe2\x82\xac?", 18, {2, 24}, Color(1, 1, 1, 1));
  (void)font->Metrics(12);
  (void)font->Kerning(U'A', U'V', 40);
  return 0;
}
