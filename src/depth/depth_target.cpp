/*
 * Keeps the component registered with the hub exactly while it is enabled, and settles the
 * material before registering, because the hub hands the texture over at once only to a target
 * that already has a material.
 */
#include "depth/depth_target.hpp"

#include "depth/depth_source.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void DepthTarget::OnEnable() {
  if (!DepthTargetMaterial)
    if (auto* renderer = GetComponent<Renderer>())
      DepthTargetMaterial = renderer->SharedMaterialPtr();
  DepthSource::AddDepthTarget(this);
}

void DepthTarget::OnDisable() {
  DepthSource::RemoveDepthTarget(this);
}

KELVARON_REGISTER_CLASS(DepthTarget, [](auto& c) {
  c.Field("UseRawDepth", &DepthTarget::UseRawDepth);
  c.Field("SetAsMainTexture", &DepthTarget::SetAsMainTexture);
  c.Field("DepthTargetMaterial", &DepthTarget::DepthTargetMaterial);
});

}  // namespace kelvaron
