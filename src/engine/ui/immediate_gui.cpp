/*
 * Keeps the frame's labels and, between BeginPass and EndPass, also lays them out as glyph quads
 * in the borrowed draw list.
 */
#include "engine/ui/immediate_gui.hpp"

#include "engine/ui/font.hpp"
#include "engine/ui/ui_draw_list.hpp"

namespace kelvaron {

void ImmediateGui::BeginPass(UiDrawList& list, FontLibrary& fonts) {
  _labels.clear();
  _list = &list;
  _fonts = &fonts;
}

void ImmediateGui::EndPass() {
  _list = nullptr;
  _fonts = nullptr;
}

void ImmediateGui::Label(const Rect& rect, const std::string& text, const GuiStyle& style) {
  // Recorded first, so a label without a pass or a font is still readable.
  _labels.push_back({rect, text, style});
  if (!_list || !_fonts) return;
  auto font = _fonts->Get();
  if (!font) return;
  // From top-left, y-down pixels to the screen's bottom-left origin.
  UiElement e;
  e.toScreen = UiMatrix(1.0f);
  // The third column is the translation: on a 1080-pixel screen, y 10 and height 20 put the bottom
  // edge at 1050.
  e.toScreen[2] =
      Vec3(rect.x, static_cast<float>(_list->screenHeight) - rect.y - rect.height, 1.0f);
  e.rect = {0, 0, rect.width, rect.height};
  TextStyle s;
  s.fontSize = style.fontSize;
  s.color = style.textColor;
  s.alignment = style.alignment;
  s.wrap = style.wordWrap;
  AppendText(*font, text, s, e, *_list);
}

}  // namespace kelvaron
