#pragma once
// Text drawn on the CPU into an image with the UI's fonts, for pictures the program makes itself:
// captions on carousel cards, labels on contact sheets. One line at a time; image rows run
// downward (row 0 on top), as in PNG files.
#include <string>

#include "core/math.hpp"

namespace kelvaron {

class Font;
struct Image8;

// Width in pixels of one line of text at a pixel size, kerning included.
float MeasureText(Font& font, const std::string& text, int pixelSize);

// Draws one line with its baseline starting at `origin` (image pixels), blending `color` over the
// image by the glyphs' coverage. Works on 3- and 4-channel images; on 4 channels the text also
// raises the alpha. Pixels outside the image are skipped.
void DrawText(Image8& image, Font& font, const std::string& text, int pixelSize, Vec2 origin,
              const Color& color);

// Draws one line centred in `box` (image pixels, y downward), at `pixelSize` or smaller when the
// text would not fit the box's width. Returns the pixel size used.
int DrawTextCentered(Image8& image, Font& font, const std::string& text, int pixelSize,
                     const RectI& box, const Color& color);

}  // namespace kelvaron
