#pragma once
// Laying out text in a rectangle: lines broken at '\n' and, when wrapping, between words that
// would run past the right edge; lines aligned by a text anchor; one quad per visible glyph.
#include <string>
#include <vector>

#include "core/math.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/ui_layout.hpp"

namespace kelvaron {

class Font;
struct UiDrawList;

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

template <>
struct EnumNames<TextAnchor> {
  static std::vector<std::pair<std::string, TextAnchor>> Get() {
    return {{"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
            {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
            {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
            {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
            {"LowerRight", TextAnchor::LowerRight}};
  }
};

struct TextStyle {
  int fontSize = 14;  // in the units of the rectangle
  Color color = Color::Black();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.0f;
};

struct TextLine {
  std::u32string text;
  float width = 0;  // in the units of the rectangle
};

// The lines of `text` for a rectangle `width` units wide, rasterised at `pixelScale` screen pixels
// per unit.
std::vector<TextLine> BreakLines(Font& font, const std::u32string& text, const TextStyle& style,
                                 float width, float pixelScale);

// Appends the glyph quads of `text` laid out in `element`'s rectangle.
void AppendText(Font& font, const std::string& text, const TextStyle& style,
                const UiElement& element, UiDrawList& list);

}  // namespace kelvaron
