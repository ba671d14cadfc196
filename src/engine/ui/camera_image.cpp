/*
 * Gives the referenced camera a render texture when the component is created and hands the same
 * texture to an Image on the object, so that what the camera draws appears in the UI. Without a
 * camera it logs a warning and makes no texture, and Texture() stays null.
 */
#include "engine/ui/camera_image.hpp"

#include <cmath>

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/ui_layout.hpp"

namespace kelvaron {

RenderTexture* CameraImage::Texture() const {
  return _texture.get();
}

void CameraImage::OnCreate() {
  kelvaron::Camera* camera = Camera.Get();
  if (!camera) {
    Log::Warning("CameraImage on '" + GetObject().Name() + "' has no camera");
    return;
  }
  Vec2i size = TextureSize;
  if (size.x <= 0 || size.y <= 0) {
    // Corners 0 to 1 span the width and 0 to 3 the height, in screen pixels.
    auto e = ui_layout::Compute(GetObject(), GetEngine().GetInput().ScreenSize());
    auto corners = e ? e->ScreenCorners() : std::array<Vec2, 4>{};
    size = Vec2i(static_cast<int>(std::lround(glm::distance(corners[0], corners[1]))),
                 static_cast<int>(std::lround(glm::distance(corners[0], corners[3]))));
  }
  // An element thinner than half a pixel rounds to 0, so each side is raised to at least 1.
  size = glm::max(size, Vec2i(1));
  _texture = std::make_shared<RenderTexture>(size.x, size.y);
  _texture->SetName(GetObject().Name() + " camera image");
  camera->SetTargetTexture(_texture.get());
  if (Image* image = GetComponent<Image>()) image->SetTexture(_texture);
}

KELVARON_REGISTER_CLASS(CameraImage, [](auto& c) {
  c.Field("Camera", &CameraImage::Camera);
  c.Field("TextureSize", &CameraImage::TextureSize);
})

}  // namespace kelvaron
