#pragma once
// A UI image: a rectangle in a colour, optionally showing a texture (a sprite from the assets, or a
// texture set by code, such as a camera's render target).
#include <memory>

#include "engine/ui/graphic.hpp"

namespace kelvaron {

class Texture;
class Texture2D;

class Image : public Graphic {
 public:
  std::shared_ptr<Texture2D> Sprite;
  Rect UvRect{0, 0, 1, 1};  // part of the texture shown

  // A texture set by code wins over the sprite; null clears it.
  void SetTexture(std::shared_ptr<Texture> texture) { _texture = std::move(texture); }
  std::shared_ptr<Texture> MainTexture() const;

  void Populate(UiBuildContext& context, const UiElement& element,
                const kelvaron::Color& color) override;

 private:
  std::shared_ptr<Texture> _texture;
};

}  // namespace kelvaron
