#pragma once
// What the UI draws in one frame, for a renderer: textured, coloured quads in screen pixels (origin
// bottom-left), back to front. Glyphs of text are quads too, sampling the font atlas, whose single
// channel is the glyph's coverage.
//
// A renderer draws each quad as two triangles (corners 0-1-2 and 0-2-3) with alpha blending
// (source alpha, one minus source alpha), no depth test, over the frame:
//   colour = quad.color * texel, where texel = (1, 1, 1, 1) without a texture,
//            the texture's RGBA for QuadKind::Image, and (1, 1, 1, r) for QuadKind::Glyph.
// Consecutive quads with the same texture and kind can go in one draw call.
#include <array>
#include <memory>
#include <vector>

#include "core/math.hpp"

namespace kelvaron {

class Texture;

enum class QuadKind { Image, Glyph };

struct UiQuad {
  // Corners in screen pixels: bottom-left, bottom-right, top-right, top-left of the quad's own rect
  // (rotated rects keep this order).
  std::array<Vec2, 4> corners{};
  // Texture coordinates of the corners: u right, v up, (0, 0) at the texture's first texel row.
  std::array<Vec2, 4> uvs{Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
  Color color = Color::White();
  // Kept alive for the frame; null draws plain colour.
  std::shared_ptr<Texture> texture;
  QuadKind kind = QuadKind::Image;
};

struct UiDrawList {
  int screenWidth = 0;
  int screenHeight = 0;
  std::vector<UiQuad> quads;

  void Clear(int width, int height) {
    screenWidth = width;
    screenHeight = height;
    quads.clear();
  }
};

}  // namespace kelvaron
