/*
 * Rebuilds the UI's draw list from nothing each frame. BeginFrame hands the touches to the current
 * event system, if there is one. Build then lets the graphics and the OnGui labels append to one
 * list, so the order of its steps decides what covers what.
 */
#include "engine/ui/ui_system.hpp"

#include <exception>

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_layout.hpp"

namespace kelvaron {

UiSystem::UiSystem(Engine& engine) : _engine(engine) {
  engine.AddSystem(this);
  engine.Provide<UiSystem>(this);
  engine.Provide<ImmediateGui>(&_gui);
}

UiSystem::~UiSystem() {
  _engine.RemoveSystem(this);
  // Withdraws a service only while it still points here, so another provider's registration
  // survives.
  if (_engine.Service<UiSystem>() == this) _engine.Provide<UiSystem>(nullptr);
  if (_engine.Service<ImmediateGui>() == &_gui) _engine.Provide<ImmediateGui>(nullptr);
}

void UiSystem::BeginFrame(Engine& engine) {
  if (EventSystem* events = EventSystem::Current(engine))
    events->ProcessTouches(engine.GetInput().Touches());
}

void UiSystem::Ui(Engine& engine) {
  Build(engine);
}

void UiSystem::Build(Engine& engine) {
  Input& input = engine.GetInput();
  _list.Clear(input.ScreenWidth(), input.ScreenHeight());
  // Comes before the walk so that this frame's quads show the controls' current state.
  for (Selectable* s : engine.FindObjectsOfType<Selectable>()) s->Refresh();

  UiBuildContext context{_list, _fonts};
  ui_layout::ForEachGraphic(engine, input.ScreenSize(),
                            [&](Graphic& g, const UiElement& e, const GroupState& group) {
                              Color c = g.DrawnColor();
                              c.a *= group.alpha;
                              g.Populate(context, e, c);
                            });

  _gui.BeginPass(_list, _fonts);
  engine.CallForActive([](Component& c) {
    // A std::exception from one hook is logged; the other hooks still run and EndPass is still
    // reached.
    try {
      c.OnGui();
    } catch (const std::exception& e) {
      Log::Error(std::string("OnGui of ") + c.ClassName() + " failed: " + e.what());
    }
  });
  _gui.EndPass();
}

}  // namespace kelvaron
