/*
 * Puts one material on a background renderer and takes it off again. Start and enable both lead to
 * Swap, disable and destroy both to Restore, so each of the two has to bear being run twice in a
 * row. Restore relies on the renderer and earlier material that Swap remembered.
 */
#include "effects/background_material_override.hpp"

#include "depth/background/background_renderer_lookup.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {

void BackgroundMaterialOverride::Start() { Swap(); }

void BackgroundMaterialOverride::OnEnable() {
  if (Started()) Swap();  // the first enable comes before start, which swaps
}

void BackgroundMaterialOverride::OnDisable() { Restore(); }

void BackgroundMaterialOverride::OnDestroy() { Restore(); }

void BackgroundMaterialOverride::Swap() {
  Camera* main = Camera::Main(GetEngine());
  if (!main || !BackgroundMaterial) return;
  Renderer* background = GetBackgroundRenderer(main->GetObject(), kDemoBackgroundRendererClass);
  if (!background)
    background = GetBackgroundRenderer(main->GetObject(), kVimbraBackgroundRendererClass);
  // Without the second test a repeated swap would record BackgroundMaterial itself as the previous
  // material, and the real one would be lost.
  if (!background || background->SharedMaterialPtr() == BackgroundMaterial) return;
  _background = background;
  _previous = background->SharedMaterialPtr();
  BackgroundMaterial->SetFloat("_ShowColorOnly", 0);
  background->SetSharedMaterial(BackgroundMaterial);
}

void BackgroundMaterialOverride::Restore() {
  if (BackgroundMaterial) BackgroundMaterial->SetFloat("_ShowColorOnly", 1);
  // If other code has since given the renderer another material, that one stays.
  if (_background && _background->SharedMaterialPtr() == BackgroundMaterial)
    _background->SetSharedMaterial(_previous);
}

KELVARON_REGISTER_CLASS(BackgroundMaterialOverride, [](auto& c) {
  c.Field("BackgroundMaterial", &BackgroundMaterialOverride::BackgroundMaterial);
})

}  // namespace kelvaron
