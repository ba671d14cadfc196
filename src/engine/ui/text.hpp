#pragma once
// A UI text: a string drawn with a TrueType font in the element's rectangle.
#include <string>

#include "engine/ui/graphic.hpp"
#include "engine/ui/text_layout.hpp"

namespace kelvaron {

class Text : public Graphic {
 public:
  Text() { Color = kelvaron::Color(0.196f, 0.196f, 0.196f, 1.0f); }

  std::string Content;
  int FontSize = 14;
  TextAnchor Alignment = TextAnchor::UpperLeft;
  bool Wrap = true;
  float LineSpacing = 1.0f;
  std::string FontFile;  // a TrueType file; empty for the default font

  void SetText(std::string text) { Content = std::move(text); }
  const std::string& GetText() const { return Content; }

  TextStyle Style(const kelvaron::Color& color) const;
  void Populate(UiBuildContext& context, const UiElement& element,
                const kelvaron::Color& color) override;
};

}  // namespace kelvaron
