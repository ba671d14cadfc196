#pragma once
// ToggleOcclusions: switches a list of materials of virtual objects between occluding
// ("_OcclusionOffsetMeters" 0.01) and not occluding (50), in step with the depth-map controller's
// occlusion sweep: Toggle() starts the sweep, and the materials follow the controller's
// OcclusionChanged announcements, not the flag.
//
// Hooks: on start (listens to BackgroundEffect's event, materials start not occluding), on destroy
// (stops listening, so the event never calls a destroyed component, and leaves the materials not
// occluding). Without a BackgroundEffect, Toggle only flips the flag.
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class BackgroundToDepthMapEffectController;
class Material;

class ToggleOcclusions : public Component {
 public:
  static constexpr float _occlusionOnOffsetMeters = 0.01f;
  static constexpr float _occlusionOffOffsetMeters = 50.0f;

  std::vector<std::shared_ptr<Material>> Materials;
  Ref<BackgroundToDepthMapEffectController> BackgroundEffect;

  bool Toggle();
  // What a button's "Toggle" binding calls (controls take no result).
  void ToggleFromControl() { Toggle(); }
  void SwitchOcclusionMaterials(bool occlusionOn);
  bool IsOcclusionOn() const { return _isOcclusionOn; }

  void Start() override;
  void OnDestroy() override;

 private:
  bool _isOcclusionOn = false;
  int _listener = 0;
  Ref<BackgroundToDepthMapEffectController> _listenedTo;
};

}  // namespace kelvaron
