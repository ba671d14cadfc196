#pragma once
// The mesh-wrap demo's controller, on the object "MaterialWrapMeshes": each CreateMaterialWrap
// adds a wrap (MaterialWrapPrefab, tag "MaterialWrap", a ScreenSpaceMaterialWrapMesh) as a child
// of its object, in the material chosen with SetWrapMaterial, which freezes the surfaces seen at
// that moment. ClearAllMeshes removes them. The clear button is enabled while a wrap exists.
//
// A material index outside WrapMaterials, or an empty list, leaves the template's own material on
// the wrap. Without a template CreateMaterialWrap does nothing.
#include <memory>
#include <vector>

#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class ButtonInteraction;
class Material;
class ObjectTemplate;

class MaterialWrapController : public Component {
 public:
  std::shared_ptr<ObjectTemplate> MaterialWrapPrefab;
  std::vector<std::shared_ptr<Material>> WrapMaterials;
  Ref<ButtonInteraction> ClearButton;

  void CreateMaterialWrap();
  void ClearAllMeshes();
  void SetWrapMaterial(int i);
  Sequence MaterialWrapCorountine();

  int MaterialCount() const { return _materialCount; }

  void Start() override;
  void Update() override;

 private:
  static constexpr float _kWrapLayerM = 0.005f;
  int _wrapsMade = 0;
  int _materialIndex = 0;
  int _materialCount = 0;
};

}  // namespace kelvaron
