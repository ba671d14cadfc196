/*
 * Shared plumbing for the depth binders: it finds the running AR session through the current
 * engine, reads the frame's display UVs and depth images from it, and writes the UVs to materials.
 * With no engine or no session, the updates leave materials and textures as they are.
 */
#include "depth/binding/depth_texture_binder.hpp"

#include "depth/binding/runtime_depth_texture.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/material.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

const std::string DepthTextureBinder::_currentDepthTexturePropertyName = "_CurrentDepthTexture";
const std::string DepthTextureBinder::_topLeftRightPropertyName = "_UvTopLeftRight";
const std::string DepthTextureBinder::_bottomLeftRightPropertyName = "_UvBottomLeftRight";

namespace {
// Looked up on every call and not cached, so a session that starts or ends later is noticed.
const IArSession* CurrentSession() {
  Engine* engine = Engine::Current();
  return engine ? engine->Service<IArSession>() : nullptr;
}
}  // namespace

std::optional<DisplayUvs> DepthTextureBinder::CurrentDisplayUvs() {
  const IArSession* session = CurrentSession();
  if (!session) return std::nullopt;
  return session->Frame().GetDisplayUvs();
}

void DepthTextureBinder::SetDisplayUvs(Material& material, const DisplayUvs& uvs) {
  // Each vector holds two corners, left in xy and right in zw: top left (0,1) and top right (1,1)
  // give (0,1,1,1).
  material.SetVector(_topLeftRightPropertyName,
                     Vec4(uvs.TopLeft.x, uvs.TopLeft.y, uvs.TopRight.x, uvs.TopRight.y));
  material.SetVector(_bottomLeftRightPropertyName, Vec4(uvs.BottomLeft.x, uvs.BottomLeft.y,
                                                        uvs.BottomRight.x, uvs.BottomRight.y));
}

void DepthTextureBinder::UpdateScreenOrientationOnMaterial(Material& material) {
  if (auto uvs = CurrentDisplayUvs()) SetDisplayUvs(material, *uvs);
}

std::shared_ptr<Texture2D> DepthTextureBinder::CreatePlaceholderTexture(FilterMode filter) {
  // RGB565 serves as a 16-bit container, the same format LoadDepthImageIntoTexture requires, so
  // that a later refresh need change just the size.
  auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB565, false);
  texture->SetFilter(filter);
  return texture;
}

void DepthTextureBinder::UpdateRuntimeDepthTexture(std::shared_ptr<Texture2D>& texture, bool raw) {
  const IArSession* session = CurrentSession();
  if (!session) return;
  // The namespace qualifier is needed: inside the class the plain name finds this two-argument
  // member and hides the free function. The returned bool is dropped, because a failed update
  // simply keeps the previous depth.
  kelvaron::UpdateRuntimeDepthTexture(
      session->Frame(), raw ? RuntimeDepthKind::RawDepth : RuntimeDepthKind::Depth, texture);
}

}  // namespace kelvaron
