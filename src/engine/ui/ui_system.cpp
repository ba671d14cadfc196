/*
 * Runs the UI's part of a frame: touches go to the current event system at the start, and the UI
 * step rebuilds the draw list from nothing. Canvas graphics fill the list first and the immediate
 * pass appends to the same list, so its output lies on top.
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

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  engine.AddSystem(this);
  engine.Provide<UiSystem>(this);
  engine.Provide<ImmediateGui>(&gui_);
}

UiSystem::~UiSystem() {
  engine_.RemoveSystem(this);
  // The service is withdrawn only if it still points here, so one provided later by another object
  // stays in place.
  if (engine_.Service<UiSystem>() == this) engine_.Provide<UiSystem>(nullptr);
  if (engine_.Service<ImmediateGui>() == &gui_) engine_.Provide<ImmediateGui>(nullptr);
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
  list_.Clear(input.ScreenWidth(), input.ScreenHeight());
  // Controls refresh before the walk, so the colours they set on graphics show in this frame.
  for (Selectable* s : engine.FindObjectsOfType<Selectable>()) s->Refresh();

  UiBuildContext context{list_, fonts_};
  ui_layout::ForEachGraphic(engine, input.ScreenSize(),
                            [&](Graphic& g, const UiElement& e, const GroupState& group) {
                              Color c = g.DrawnColor();
                              c.a *= group.alpha;
                              g.Populate(context, e, c);
                            });

  gui_.BeginPass(list_, fonts_);
  engine.CallForActive([](Component& c) {
    // Catching per component lets the other hooks run and EndPass still be reached.
    try {
      c.OnGui();
    } catch (const std::exception& e) {
      Log::Error(std::string("OnGui of ") + c.ClassName() + " failed: " + e.what());
    }
  });
  gui_.EndPass();
}

}  // namespace kelvaron
