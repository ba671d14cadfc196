#pragma once
// The UI event system: turns touches into presses, drags and clicks on UI controls, remembers the
// selected UI object (the control last pressed; nothing after a touch on no control) and whether
// a pointer is over UI. The UI system feeds it every frame, before the components' frame hooks.
#include <map>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Engine;
class SceneObject;
class Selectable;

class EventSystem : public Component {
 public:
  // The first active event system, or null.
  static EventSystem* Current(const Engine& engine);

  SceneObject* CurrentSelectedObject() const { return _selected.Get(); }
  void SetSelectedObject(SceneObject* object) { _selected = object; }

  // Whether a pointer of this frame is over a UI graphic that takes pointers.
  bool IsPointerOverObject() const;
  bool IsPointerOverObject(int fingerId) const;

  // Feeds one frame's touches: a touch that begins on a control presses it (sliders follow the
  // touch while it moves), and one that ends over the control it pressed clicks it.
  void ProcessTouches(const std::vector<Touch>& touches);

  // Clicks a control as a completed tap would (scripts use it); returns whether it took the click.
  bool Click(Selectable& control);

 private:
  struct Pointer {
    Ref<Selectable> pressed;
  };
  void Release(Pointer& pointer);
  std::map<int, Pointer> _pointers;
  std::map<int, bool> _over;
  Ref<SceneObject> _selected;
};

}  // namespace kelvaron
