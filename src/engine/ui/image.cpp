/*
 * Turns an image element into at most one quad: Populate pairs the element's screen corners with
 * the corners of UvRect and the texture MainTexture picks, tinted by the colour passed in.
 */
#include "engine/ui/image.hpp"

#include "engine/reflection.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/ui/ui_draw_list.hpp"
#include "engine/ui/ui_layout.hpp"

namespace kelvaron {

std::shared_ptr<Texture> Image::MainTexture() const {
  if (_texture) return _texture;
  return Sprite;
}

void Image::Populate(UiBuildContext& context, const UiElement& element,
                     const kelvaron::Color& color) {
  if (color.a <= 0) return;
  UiQuad q;
  q.corners = element.ScreenCorners();
  q.texture = MainTexture();
  float u0 = UvRect.x, v0 = UvRect.y, u1 = UvRect.xMax(), v1 = UvRect.yMax();
  // Same order as the corners, bottom-left first; a UvRect of {0.5, 0, 0.5, 1} gives u from 0.5 to
  // 1.
  q.uvs = {Vec2(u0, v0), Vec2(u1, v0), Vec2(u1, v1), Vec2(u0, v1)};
  q.color = color;
  q.kind = QuadKind::Image;
  context.list.quads.push_back(std::move(q));
}

KELVARON_REGISTER_CLASS(Image, [](auto& c) {
  c.template Base<Graphic>();
  c.Field("Sprite", &Image::Sprite);
  c.Field("UvRect", &Image::UvRect);
})

}  // namespace kelvaron
