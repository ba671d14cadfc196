/*
 * Creates material wraps from a template as children of the controller and keeps the clear button
 * in step with their number. CreateMaterialWrap starts a sequence that dresses the new wrap at
 * once but activates and counts it a frame later. ClearAllMeshes removes the tagged children and
 * resets the count, which Update reads every frame to switch the button.
 */
#include "meshes/material_wrap_controller.hpp"

#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/scene_object.hpp"
#include "shared/button_interaction.hpp"

namespace kelvaron {

void MaterialWrapController::Start() {
  _materialIndex = 0;
  _materialCount = 0;
}

void MaterialWrapController::Update() {
  if (!ClearButton) return;
  if (_materialCount != 0) ClearButton->EnableButton();
  else ClearButton->DisableButton();
}

void MaterialWrapController::CreateMaterialWrap() {
  StartSequence(MaterialWrapCorountine());
}

Sequence MaterialWrapController::MaterialWrapCorountine() {
  if (!MaterialWrapPrefab) co_return;
  // Made under the controller at once, so that it belongs to the controller's scene.
  SceneObject* wrap = GetEngine().Instantiate(*MaterialWrapPrefab, &GetTransform());
  wrap->GetTransform().SetPositionAndRotation(Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (auto* renderer = wrap->GetComponent<MeshRenderer>()) {
    // An index outside the list leaves the template's own material in place. The shared material
    // must be set before the bias below, which would otherwise go to the material being replaced.
    if (_materialIndex >= 0 && _materialIndex < static_cast<int>(WrapMaterials.size()))
      renderer->SetSharedMaterial(WrapMaterials[static_cast<std::size_t>(_materialIndex)]);
    // Newer wraps sit a little nearer the camera, so they cover older ones without flicker.
    if (Material* material = renderer->GetMaterial())
      material->SetFloat("_DepthBias", _kWrapLayerM * static_cast<float>(++_wrapsMade % 50));
  }
  // The wrap may be destroyed during the wait, for instance by ClearAllMeshes; the reference shows
  // that, where a plain pointer would dangle. Such a wrap is never counted.
  Ref<SceneObject> created = wrap;
  co_await NextFrame{};
  if (!created) co_return;
  created->SetActive(true);
  ++_materialCount;
}

void MaterialWrapController::SetWrapMaterial(int i) {
  // Stored unchecked, since the range is tested on use; it affects only wraps made afterwards.
  _materialIndex = i;
}

void MaterialWrapController::ClearAllMeshes() {
  const std::vector<Transform*> children = GetTransform().Children();
  // Other children of the controller lack the tag and survive.
  for (Transform* child : children)
    if (child->Object().CompareTag("MaterialWrap")) GetEngine().Destroy(&child->Object());
  _materialCount = 0;
}

KELVARON_REGISTER_CLASS(MaterialWrapController, [](auto& c) {
  c.Field("MaterialWrapPrefab", &MaterialWrapController::MaterialWrapPrefab);
  c.Field("WrapMaterials", &MaterialWrapController::WrapMaterials);
  c.Field("ClearButton", &MaterialWrapController::ClearButton);
  c.Method("CreateMaterialWrap", &MaterialWrapController::CreateMaterialWrap);
  c.Method("ClearAllMeshes", &MaterialWrapController::ClearAllMeshes);
  c.Method("SetWrapMaterial", &MaterialWrapController::SetWrapMaterial);
})

}  // namespace kelvaron
