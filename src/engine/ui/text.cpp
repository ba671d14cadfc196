/*
 * Bridges the text component to the layout code: its fields become a TextStyle, and AppendText
 * adds the glyph quads to the draw list.
 */
#include "engine/ui/text.hpp"

#include "engine/reflection.hpp"
#include "engine/ui/font.hpp"

namespace kelvaron {

// Takes the colour as a parameter because the drawn one already includes the control colour and
// the groups' alpha, unlike the Color field.
TextStyle Text::Style(const kelvaron::Color& color) const {
  TextStyle s;
  s.fontSize = FontSize;
  s.color = color;
  s.alignment = Alignment;
  s.wrap = Wrap;
  s.lineSpacing = LineSpacing;
  return s;
}

void Text::Populate(UiBuildContext& context, const UiElement& element,
                    const kelvaron::Color& color) {
  if (Content.empty()) return;
  // Looked up on each call, so a changed FontFile takes effect at the next draw; a null font draws
  // nothing.
  if (auto font = context.fonts.Get(FontFile))
    AppendText(*font, Content, Style(color), element, context.list);
}

KELVARON_REGISTER_CLASS(Text, [](auto& c) {
  c.template Base<Graphic>();
  c.Field("Content", &Text::Content);
  c.Field("FontSize", &Text::FontSize);
  c.Field("Alignment", &Text::Alignment);
  c.Field("Wrap", &Text::Wrap);
  c.Field("LineSpacing", &Text::LineSpacing);
  c.Field("FontFile", &Text::FontFile);
  c.Method("SetText", &Text::SetText);
})

}  // namespace kelvaron
