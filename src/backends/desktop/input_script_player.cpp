/*
 * Plays a script's actions into the engine's input and UI. Each BeginFrame takes in added actions,
 * carries on the steps left by earlier frames, then fires the actions that have come due. Taps,
 * drags, keys and holds outlast their first frame, so they queue a Step holding a frame and the
 * action's index. Touches go through ApplyTouch, while UI controls are looked up by name when
 * needed. Problems go to FailAt, which either logs and carries on or ends the run.
 */
#include "backends/desktop/input_script_player.hpp"

#include <algorithm>

#include "backends/desktop/screen_orientation.hpp"
#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_layout.hpp"

namespace kelvaron {
namespace {

const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "stationary";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Canceled:
      return "cancelled";
  }
  return "?";
}

// The pointer leads into the given vector and is good only until that vector grows or is moved
// from.
Touch* FindTouch(std::vector<Touch>& touches, int finger) {
  for (Touch& t : touches)
    if (t.fingerId == finger) return &t;
  return nullptr;
}

}  // namespace

// `_fired` takes its size from `_script`, not from the parameter, which has been moved from by
// then. `_script` must therefore be declared before `_fired`.
InputScriptPlayer::InputScriptPlayer(Engine& engine, InputScript script)
    : _engine(engine), _script(std::move(script)), _fired(_script.actions.size(), false) {
  if (_script.screenSize)
    _engine.GetInput().SetScreenSize(_script.screenSize->x, _script.screenSize->y);
  _engine.AddSystem(this);
}

// Uses the engine, so the engine must outlive the player.
InputScriptPlayer::~InputScriptPlayer() {
  _engine.RemoveSystem(this);
}

void InputScriptPlayer::Add(ScriptAction action) {
  // Held back until the next frame begins: an action may be added while another one fires.
  _added.push_back(std::move(action));
}

// Waiting steps count as well: after the last tap has fired, its finger is still down until the
// next frame.
bool InputScriptPlayer::Finished() const {
  return _steps.empty() && _added.empty() &&
         std::all_of(_fired.begin(), _fired.end(), [](bool f) { return f; });
}

// Compares with "at or before", so an action whose moment was passed over still fires. The small
// slack absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999, which still counts as
// 1.0. One of `frame` and `time` must be set, also for actions given to Add.
bool InputScriptPlayer::Due(const ScriptAction& a, long long frame, double now) const {
  if (a.frame) return *a.frame <= frame;
  return *a.time <= now + 1e-9;
}

void InputScriptPlayer::FailAt(const ScriptAction& action, const std::string& message) {
  // When the player keeps going, `_error` stays as it was and the remaining actions still play.
  if (_keepGoing) {
    Log::Error(_script.Where(action) + ": " + message);
    return;
  }
  _error = _script.Where(action) + ": " + message;
  Log::Error(_error);
  // Drops what is waiting and marks the known actions as fired, so nothing more of them plays.
  // BeginFrame walks its own copy of the due steps, so clearing the queue during its loop does no
  // harm.
  _steps.clear();
  std::fill(_fired.begin(), _fired.end(), true);
  _engine.Quit();
}

Vec2 InputScriptPlayer::ToPixels(const ScriptTouch& t) const {
  if (!t.uv) return t.position;
  // A uv of (0.5, 0.25) on a screen of 1000 by 2000 is pixel (500, 500).
  return t.position * _engine.GetInput().ScreenSize();
}

void InputScriptPlayer::BeginFrame(Engine& engine) {
  if (Failed()) return;
  // The list grows only here, before anything fires. Fire and its helpers hold references into it,
  // which growth in the middle of a frame could leave dangling.
  for (ScriptAction& a : _added) {
    _script.actions.push_back(std::move(a));
    _fired.push_back(false);
  }
  _added.clear();
  const long long frame = engine.GetTime().FrameCount();
  const double now = engine.GetTime().TimeSinceStart();

  // Continuations of actions that started on earlier frames come first.
  std::vector<Step> due;
  // Due steps are moved to a list of their own first, because PlayDragStep adds to `_steps` while
  // they run.
  for (auto it = _steps.begin(); it != _steps.end();) {
    if (it->frame <= frame) {
      due.push_back(*it);
      it = _steps.erase(it);
    } else {
      ++it;
    }
  }
  for (const Step& s : due) {
    if (Failed()) return;
    const ScriptAction& action = _script.actions[s.action];
    if (s.keyRelease)
      engine.GetInput().ReleaseKey(action.target);
    else if (s.controlRelease)
      ReleaseControl(action);
    else if (s.dragStep > 0)
      PlayDragStep(s);
    else
      ApplyTouch(action, s.touch);
  }
  // Actions due in the same frame fire in list order, and a failure stops the rest.
  for (std::size_t i = 0; i < _script.actions.size() && !Failed(); ++i) {
    if (_fired[i] || !Due(_script.actions[i], frame, now)) continue;
    // Marked before firing, so an action gets one try even if it ends in a warning.
    _fired[i] = true;
    Fire(i, frame);
  }
}

void InputScriptPlayer::Fire(std::size_t index, long long frame) {
  const ScriptAction& a = _script.actions[index];
  Input& input = _engine.GetInput();
  switch (a.kind) {
    case ScriptActionKind::Touch:
      // Each call reads the touch list afresh, so a later finger sees what the earlier ones
      // changed.
      for (const ScriptTouch& t : a.touches) {
        ApplyTouch(a, t);
        if (Failed()) return;
      }
      break;
    case ScriptActionKind::Tap: {
      ScriptTouch began = a.touches[0];
      began.phase = TouchPhase::Began;
      ApplyTouch(a, began);
      ScriptTouch ended = began;
      ended.phase = TouchPhase::Ended;
      // Ending a frame later leaves the touch in its began phase for this frame. The copy keeps
      // the same position.
      _steps.push_back({frame + 1, index, ended});
      break;
    }
    case ScriptActionKind::Drag: {
      ScriptTouch from = a.touches[0];
      from.phase = TouchPhase::Began;
      ApplyTouch(a, from);
      // Positions are resolved now, so a screen turned mid-drag does not bend it.
      Step first{frame + 1, index, from};
      // `dragFrom` and `dragTo` are in pixels, so the flag is cleared to keep ToPixels from
      // scaling them again.
      first.touch.uv = false;
      first.dragStep = 1;
      first.dragFrom = ToPixels(from);
      first.dragTo = ToPixels(a.to);
      _steps.push_back(first);
      break;
    }
    case ScriptActionKind::Key:
      input.PressKey(a.target);
      // The step refers to the action by index, and the key's name is read from it again at
      // release.
      _steps.push_back({frame + 1, index, {}, true});
      break;
    case ScriptActionKind::Press:
      PressControl(a);
      break;
    case ScriptActionKind::Hold:
      HoldControl(index, frame);
      break;
    case ScriptActionKind::SetSlider:
      SetSlider(a);
      break;
    case ScriptActionKind::SetToggle:
      SetToggle(a);
      break;
    case ScriptActionKind::ScreenOrientation:
      TurnScreen(input, a.screenOrientation);
      break;
    case ScriptActionKind::DeviceOrientation:
      input.SetDeviceOrientation(a.deviceOrientation);
      break;
    case ScriptActionKind::Capture:
      Capture(a);
      break;
    case ScriptActionKind::Quit:
      _engine.Quit();
      break;
  }
}

// Plays one frame of a drag and queues the next. With 4 frames from x = 0 to x = 100, steps 1 to 4
// move to 25, 50, 75 and 100, and step 5 ends the touch at 100.
void InputScriptPlayer::PlayDragStep(const Step& s) {
  const ScriptAction& a = _script.actions[s.action];
  // An added action may carry a count below 1; this keeps the division below from dividing by
  // zero.
  const int frames = std::max(a.frames, 1);
  Step step = s;
  step.touch.phase = s.dragStep <= frames ? TouchPhase::Moved : TouchPhase::Ended;
  // The step is capped at `frames`, so the ending step stays on the end point and does not
  // overshoot it.
  const float f = static_cast<float>(std::min(s.dragStep, frames)) / static_cast<float>(frames);
  step.touch.position = s.dragFrom + (s.dragTo - s.dragFrom) * f;
  ApplyTouch(a, step.touch);
  // The ending step queues nothing more, which finishes the drag.
  if (Failed() || s.dragStep > frames) return;
  ++step.dragStep;
  ++step.frame;
  _steps.push_back(step);
}

void InputScriptPlayer::ApplyTouch(const ScriptAction& a, const ScriptTouch& t) {
  Input& input = _engine.GetInput();
  // Works on a copy that is handed back only at the end, so a refused touch leaves the input
  // unchanged.
  std::vector<Touch> touches = input.Touches();
  Touch* existing = FindTouch(touches, t.finger);
  std::string finger = "finger " + std::to_string(t.finger);
  if (t.phase == TouchPhase::Began) {
    // A touch still in the list counts even if it has ended, so a finger can begin again only once
    // its old touch is gone.
    if (existing) return FailAt(a, finger + " is already down; end it before it begins again");
    Touch touch;
    touch.fingerId = t.finger;
    touch.position = ToPixels(t);
    touch.phase = TouchPhase::Began;
    input.AddTouch(touch);
    return;
  }
  // The ended phases are tested too, so a finger cannot end or move again in the frame it was
  // lifted.
  if (!existing || existing->phase == TouchPhase::Ended || existing->phase == TouchPhase::Canceled)
    return FailAt(a,
                  std::string("a touch ") + PhaseName(t.phase) + " but " + finger + " is not down");
  if (t.hasPosition) {
    Vec2 p = ToPixels(t);
    // The delta is taken before the position is overwritten; the other way round it would be zero.
    existing->deltaPosition = p - existing->position;
    existing->position = p;
  }
  existing->phase = t.phase;
  input.SetTouches(std::move(touches));
}

void InputScriptPlayer::PressControl(const ScriptAction& a) {
  SceneObject* object = _engine.Find(a.target);
  if (!object) return FailAt(a, "no active UI control named \"" + a.target + "\"");
  Selectable* control = object->GetComponent<Button>();
  if (!control) control = object->GetComponent<Toggle>();
  if (!control) return FailAt(a, "\"" + a.target + "\" is not a button or a toggle");
  bool clicked = false;
  // The event system does the click when there is one. Without it, the control is clicked
  // directly, but only if it is interactable.
  if (EventSystem* events = EventSystem::Current(_engine))
    clicked = events->Click(*control);
  else if (control->IsInteractable()) {
    control->OnClick();
    clicked = true;
  }
  // A control that takes no click is a warning and not a failure, so the script plays on.
  if (!clicked)
    Log::Warning(_script.Where(a) + ": \"" + a.target +
                 "\" is not interactable; the press does nothing");
}

void InputScriptPlayer::HoldControl(std::size_t index, long long frame) {
  const ScriptAction& a = _script.actions[index];
  SceneObject* object = _engine.Find(a.target);
  if (!object) return FailAt(a, "no active UI control named \"" + a.target + "\"");
  Selectable* control = object->GetComponent<Selectable>();
  if (!control) return FailAt(a, "\"" + a.target + "\" is not a UI control");
  if (!control->IsInteractable()) {
    Log::Warning(_script.Where(a) + ": \"" + a.target + "\" is not interactable; the hold does nothing");
    return;
  }
  // Pressed on its middle as a finger put down there would, and let go `frames` frames later;
  // like "press", it goes to the control itself, whatever else lies on the screen there.
  const std::optional<UiElement> element =
      ui_layout::Compute(*object, _engine.GetInput().ScreenSize());
  control->OnPointerDown(element ? element->ScreenCenter() : Vec2(0.0f));
  if (EventSystem* events = EventSystem::Current(_engine)) events->SetSelectedObject(object);
  // A hold of 5 frames fired at frame 10 is released at frame 15.
  Step release{frame + a.frames, index, {}};
  release.controlRelease = true;
  _steps.push_back(release);
}

// The control is looked up again because it may have gone since the press. In that case there is
// nothing to release, and no error is raised.
void InputScriptPlayer::ReleaseControl(const ScriptAction& a) {
  SceneObject* object = _engine.Find(a.target);
  if (Selectable* control = object ? object->GetComponent<Selectable>() : nullptr)
    control->OnPointerUp();
}

void InputScriptPlayer::SetSlider(const ScriptAction& a) {
  SceneObject* object = _engine.Find(a.target);
  if (!object) return FailAt(a, "no active UI control named \"" + a.target + "\"");
  Slider* slider = object->GetComponent<Slider>();
  if (!slider) return FailAt(a, "\"" + a.target + "\" is not a slider");
  // A missing slider or one of the wrong kind goes to FailAt, but one that is merely not
  // interactable keeps its value with a warning.
  if (!slider->IsInteractable())
    return Log::Warning(_script.Where(a) + ": slider \"" + a.target + "\" is not interactable");
  slider->SetValue(a.value);
}

void InputScriptPlayer::SetToggle(const ScriptAction& a) {
  SceneObject* object = _engine.Find(a.target);
  if (!object) return FailAt(a, "no active UI control named \"" + a.target + "\"");
  Toggle* toggle = object->GetComponent<Toggle>();
  if (!toggle) return FailAt(a, "\"" + a.target + "\" is not a toggle");
  if (!toggle->IsInteractable())
    return Log::Warning(_script.Where(a) + ": toggle \"" + a.target + "\" is not interactable");
  // Sets the given state and does not flip it, so repeating the action asks for the same state.
  toggle->SetIsOn(a.on);
}

void InputScriptPlayer::Capture(const ScriptAction& a) {
  // With no capture callback set, the script can still play to its end; a callback that reports
  // failure goes to FailAt.
  if (!_capture) {
    Log::Warning(_script.Where(a) + ": capture \"" + a.target +
                 "\" skipped: nothing renders frames");
    return;
  }
  std::string error;
  if (!_capture(a.target, error)) FailAt(a, "capture \"" + a.target + "\" failed: " + error);
}

}  // namespace kelvaron
