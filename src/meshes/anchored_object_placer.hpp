#pragma once
// Places copies of `ObjectPrefab` on detected planes, each pinned by an anchor on its plane (so the
// plane's shadow receiver shows): where a tap below the carousel strip (the lower `TapAreaHeight`
// of the screen, not on a UI control) hits a plane, and once by itself at `AutoPlaceScreenUv`
// when the first upward-facing plane is found there. Hits on the back of a plane are ignored
// ("Hit at back of the current DetectedPlane").
//
// Hook: every frame. Without a session, a template or a hit it does nothing. Placed objects live
// under the object "Placed Objects" of the scene and go with it.
#include <memory>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class ObjectTemplate;
class SceneObject;

class AnchoredObjectPlacer : public Component {
 public:
  std::shared_ptr<ObjectTemplate> ObjectPrefab;
  float TapAreaHeight = 0.8f;  // fraction of the screen, from the bottom
  Vec2 AutoPlaceScreenUv{0.5f, 0.35f};
  bool AutoPlace = true;

  // Places a copy where the screen point (pixels, origin bottom-left) hits a plane.
  bool PlaceAt(Vec2 screenPoint);
  int PlacedCount() const { return _placed; }

  void Update() override;

 private:
  Ref<SceneObject> _container;
  bool _autoPlaced = false;
  int _placed = 0;
};

}  // namespace kelvaron
