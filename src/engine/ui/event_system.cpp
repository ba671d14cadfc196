/*
 * Turns a frame's touches into presses, drags, releases and clicks on controls. Each touch is cast
 * against the UI, and the control found for the topmost graphic is matched with the one that
 * finger pressed earlier. What a finger holds stays in _pointers from one call to the next, while
 * _over is rebuilt on each call.
 */
#include "engine/ui/event_system.hpp"

#include <set>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_raycast.hpp"

namespace kelvaron {

EventSystem* EventSystem::Current(const Engine& engine) {
  return engine.FindObjectOfType<EventSystem>();
}

bool EventSystem::IsPointerOverObject() const {
  for (auto& [finger, over] : _over)
    if (over) return true;
  return false;
}

bool EventSystem::IsPointerOverObject(int fingerId) const {
  auto it = _over.find(fingerId);
  return it != _over.end() && it->second;
}

// Clears the reference after telling the control, so a second call for the same pointer does
// nothing.
void EventSystem::Release(Pointer& pointer) {
  if (Selectable* s = pointer.pressed.Get()) s->OnPointerUp();
  pointer.pressed = nullptr;
}

// Selects before OnClick runs, so a handler that changes the selection has the last word.
bool EventSystem::Click(Selectable& control) {
  if (!control.IsInteractable()) return false;
  _selected = &control.GetObject();
  control.OnClick();
  return true;
}

void EventSystem::ProcessTouches(const std::vector<Touch>& touches) {
  _over.clear();
  std::set<int> seen;
  for (const Touch& touch : touches) {
    seen.insert(touch.fingerId);
    std::vector<UiRaycastHit> hits = RaycastUi(GetEngine(), touch.position);
    Graphic* top = hits.empty() ? nullptr : hits.front().graphic;
    _over[touch.fingerId] = top != nullptr;
    Selectable* under = top ? ControlFor(top->GetObject()) : nullptr;
    Pointer& pointer = _pointers[touch.fingerId];
    switch (touch.phase) {
      case TouchPhase::Began: {
        // If this finger id still holds a control from an earlier touch, that one gets its
        // OnPointerUp before the new press.
        Release(pointer);
        Selectable* pressed = under && under->IsInteractable() ? under : nullptr;
        _selected = pressed ? &pressed->GetObject() : nullptr;
        if (pressed) {
          pointer.pressed = pressed;
          pressed->OnPointerDown(touch.position);
        }
        break;
      }
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        if (Selectable* s = pointer.pressed.Get()) s->OnPointerDrag(touch.position);
        break;
      case TouchPhase::Ended: {
        // Read before Release, which clears the reference; the click comes after OnPointerUp and
        // only if the touch ends over the control it began on.
        Selectable* pressed = pointer.pressed.Get();
        Release(pointer);
        if (pressed && pressed == under && pressed->IsInteractable()) pressed->OnClick();
        _pointers.erase(touch.fingerId);
        break;
      }
      case TouchPhase::Canceled:
        Release(pointer);
        _pointers.erase(touch.fingerId);
        break;
    }
  }
  // A finger that vanished without ending lets go of its control without a click.
  for (auto it = _pointers.begin(); it != _pointers.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    Release(it->second);
    it = _pointers.erase(it);
  }
}

KELVARON_REGISTER_CLASS(EventSystem, [](auto&) {})

}  // namespace kelvaron
