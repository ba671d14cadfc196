#pragma once
// The immediate-mode GUI: components draw labels from their OnGui hook, every frame anew. Its
// rectangles are screen pixels measured from the top-left corner, y down, as immediate-mode GUIs
// measure them; labels draw over every canvas. The UI system runs the pass and the labels of the
// frame stay readable until the next pass.
#include <string>
#include <vector>

#include "core/math.hpp"
#include "engine/ui/text_layout.hpp"

namespace kelvaron {

class FontLibrary;
struct UiDrawList;

struct GuiStyle {
  int fontSize = 14;
  Color textColor = Color::White();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
};

struct GuiLabel {
  Rect rect;
  std::string text;
  GuiStyle style;
};

class ImmediateGui {
 public:
  void Label(const Rect& rect, const std::string& text, const GuiStyle& style = {});
  const std::vector<GuiLabel>& Labels() const { return _labels; }

  // The pass: labels go to `list` with glyphs from `fonts` (the default font).
  void BeginPass(UiDrawList& list, FontLibrary& fonts);
  void EndPass();

 private:
  std::vector<GuiLabel> _labels;
  UiDrawList* _list = nullptr;
  FontLibrary* _fonts = nullptr;
};

}  // namespace kelvaron
