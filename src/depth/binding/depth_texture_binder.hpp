#pragma once
// The common part of the components that put a depth texture and its screen mapping on materials:
// the property names the depth shaders read, the display-UV write, and the AR runtime's own depth
// texture updates that most binders refresh their texture with.
#include <memory>
#include <optional>
#include <string>

#include "engine/component.hpp"
#include "engine/rendering/texture.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron {

class Material;

class DepthTextureBinder : public Component {
 public:
  static const std::string _currentDepthTexturePropertyName;  // "_CurrentDepthTexture"
  static const std::string _topLeftRightPropertyName;         // "_UvTopLeftRight"
  static const std::string _bottomLeftRightPropertyName;      // "_UvBottomLeftRight"

  // Writes this frame's display UVs of the camera texture as the two corner vectors. Without an
  // AR session the material keeps the vectors it has.
  static void UpdateScreenOrientationOnMaterial(Material& material);
  static void SetDisplayUvs(Material& material, const DisplayUvs& uvs);
  // The current frame's display UVs, or nothing when no AR session is running.
  static std::optional<DisplayUvs> CurrentDisplayUvs();

 protected:
  // The 2 x 2 texture a binder owns until the first refresh gives it the depth image's size.
  static std::shared_ptr<Texture2D> CreatePlaceholderTexture(FilterMode filter);
  // The AR runtime's depth (or raw depth) texture update of the current frame.
  static void UpdateRuntimeDepthTexture(std::shared_ptr<Texture2D>& texture, bool raw);
};

}  // namespace kelvaron
