#pragma once
// Switches which surfaces catch the shadows of virtual objects: the detected planes (the object
// that generates the plane receivers) or the real surfaces (the depth-mesh receiver's object).
// A toggle's value binds to UsePlanes. Hook: on start (applies UsePlanesAtStart).
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;

class ShadowReceiverToggle : public Component {
 public:
  Ref<SceneObject> PlaneReceivers;
  Ref<SceneObject> DepthReceiver;
  bool UsePlanesAtStart = true;

  void UsePlanes(bool planes);
  bool UsesPlanes() const { return _planes; }
  void Start() override;

 private:
  bool _planes = true;
};

}  // namespace kelvaron
