/*
 * Swaps the shared material of the demo background renderer once, at start, and brackets that use
 * with the _ShowColorOnly float of the replacement: 0 from the swap on, 1 when the component is
 * destroyed. With no ReplacementMaterial set, both ends do nothing.
 */
#include "depth/background/ar_background_material_replacer.hpp"

#include "depth/background/background_renderer_lookup.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {

namespace {
const char* const kShowColorOnly = "_ShowColorOnly";
}  // namespace

void ARBackgroundMaterialReplacer::Start() {
  ReplaceBackground();
}

void ARBackgroundMaterialReplacer::ReplaceBackground() {
  if (!ReplacementMaterial) return;
  // An assigned object wins. The main camera's object is the fallback and is stored back into the
  // public field.
  if (!FirstPersonCamera)
    if (Camera* main = Camera::Main(GetEngine())) FirstPersonCamera = &main->GetObject();
  _backgroundRenderer =
      FirstPersonCamera ? GetBackgroundRenderer(*FirstPersonCamera, kDemoBackgroundRendererClass)
                        : nullptr;
  // Written before the renderer check, so the material gets its 0 even when the camera object has
  // no demo renderer.
  ReplacementMaterial->SetFloat(kShowColorOnly, 0);
  if (_backgroundRenderer) _backgroundRenderer->SetSharedMaterial(ReplacementMaterial);
}

void ARBackgroundMaterialReplacer::OnDestroy() {
  if (!ReplacementMaterial) return;
  ReplacementMaterial->SetFloat(kShowColorOnly, 1);
  // Materials are shared assets: dropping this reference frees it once nothing else draws with it.
  if (DestroyMaterial) ReplacementMaterial.reset();
}

KELVARON_REGISTER_CLASS(ARBackgroundMaterialReplacer, [](auto& c) {
  c.Field("FirstPersonCamera", &ARBackgroundMaterialReplacer::FirstPersonCamera);
  c.Field("ReplacementMaterial", &ARBackgroundMaterialReplacer::ReplacementMaterial);
  c.Field("DestroyMaterial", &ARBackgroundMaterialReplacer::DestroyMaterial);
})

}  // namespace kelvaron
