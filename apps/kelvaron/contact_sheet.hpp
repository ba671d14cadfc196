#pragma once
// The contact sheet: one frame per demo, scaled down, labelled with the demo's caption, in a grid.
#include <string>
#include <vector>

#include "core/image.hpp"

namespace kelvaron {
class Font;
}

namespace kelvaron::app {

struct SheetTile {
  std::string caption;
  const Image8* frame = nullptr;  // RGBA or RGB; none for a demo that did not load
  std::string note;               // shown on a tile without a frame
};

// Tiles `tileWidth` pixels wide (the frames' aspect kept), at most `columns` to a row, each with
// its caption below; without a font the captions are left out. An RGB image.
Image8 BuildContactSheet(const std::vector<SheetTile>& tiles, Font* font, int tileWidth = 240,
                         int columns = 4);

// `source` scaled to `width` x `height` by averaging the pixels each target pixel covers.
Image8 ScaleDown(const Image8& source, int width, int height);

}  // namespace kelvaron::app
