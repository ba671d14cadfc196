#pragma once
// The UI as an engine system. Each frame it feeds the touches to the event system (before the
// components' frame hooks), and in the UI step it brings the controls' visuals up to date, builds
// the draw list of every canvas and runs the immediate-mode GUI pass (OnGui hooks), whose labels
// draw last.
//
// For a renderer: DrawList() holds the frame's quads after the UI step (Engine::Step calls the UI
// step of every system after rendering and before the end of the frame); draw it over the frame in
// the renderer's EndFrame, or in its own UI step when it was added after this system. The engine
// finds this system as a service: engine.Service<UiSystem>().
#include "engine/engine_system.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/immediate_gui.hpp"
#include "engine/ui/ui_draw_list.hpp"

namespace kelvaron {

class Engine;

class UiSystem : public EngineSystem {
 public:
  // Adds itself to the engine and provides itself and the immediate-mode GUI as services.
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  void BeginFrame(Engine& engine) override;
  void Ui(Engine& engine) override;

  // Builds this frame's draw list and runs the immediate pass (what the UI step does).
  void Build(Engine& engine);

  const UiDrawList& DrawList() const { return _list; }
  FontLibrary& Fonts() { return _fonts; }
  ImmediateGui& Gui() { return _gui; }

 private:
  Engine& _engine;
  FontLibrary _fonts;
  ImmediateGui _gui;
  UiDrawList _list;
};

}  // namespace kelvaron
