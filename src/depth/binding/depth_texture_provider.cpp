/*
 * Shows depth as a main texture, without the display UV vectors that other binders write. The
 * refresh goes through the data source of DepthSource, not through the base class's runtime
 * update.
 */
#include "depth/binding/depth_texture_provider.hpp"

#include "core/log.hpp"
#include "depth/depth_data_source.hpp"
#include "depth/depth_source.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void DepthTextureProvider::Start() {
  // The engine's default filtering: the texture is created without choosing one.
  _depthTexture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB565, false);
  Renderer* renderer = GetComponent<Renderer>();
  // A missing renderer and a renderer without a material end in the same warning; Update goes on
  // refreshing the texture either way.
  if (Material* material = renderer ? renderer->SharedMaterial() : nullptr)
    material->SetMainTexture(_depthTexture);
  else
    Log::Warning("DepthTextureProvider on '" + GetObject().Name() +
                 "' found no renderer material to show the depth texture on.");
}

void DepthTextureProvider::Update() {
  // Asked for again each frame, so a source that becomes available after Start is picked up; until
  // then the texture keeps its contents.
  IDepthDataSource* source = DepthSource::DepthDataSource();
  if (!source) return;
  if (UseRawDepth)
    source->UpdateRawDepthTexture(_depthTexture);
  else
    source->UpdateDepthTexture(_depthTexture);
}

KELVARON_REGISTER_CLASS(DepthTextureProvider,
                        [](auto& c) { c.Field("UseRawDepth", &DepthTextureProvider::UseRawDepth); })

}  // namespace kelvaron
