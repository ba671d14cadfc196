/*
 * OnCreate claims the single instance, Start finds the two scene objects, and Print and SetColor
 * write to them. ShowDebugOverlay gates both writers.
 */
#include "ui/debug_panel.hpp"

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace kelvaron {

const Color DebugPanel::_colorRed{252.0f / 255, 141.0f / 255, 89.0f / 255, 1};
const Color DebugPanel::_colorGreen{145.0f / 255, 207.0f / 255, 96.0f / 255, 1};
Ref<DebugPanel> DebugPanel::_instance;

void DebugPanel::OnCreate() {
  // A later panel destroys its whole scene object, and the first keeps the instance.
  if (_instance && _instance.Get() != this) {
    GetEngine().Destroy(&GetObject());
    return;
  }
  _instance = this;
}

void DebugPanel::Start() {
  SceneObject* button = GetEngine().Find("DebugButton");
  SceneObject* console = GetEngine().Find("DebugConsole");
  if (!button || !console) {
    Log::Error(
        "Cannot find the debug panel in the scene. \n"
        "Please copy DebugButton and DebugConsole from other scenes.");
    // Clearing the flag turns later Print and SetColor calls into no-ops.
    ShowDebugOverlay = false;
    return;
  }
  // This comes after the lookup because hiding the objects needs them found.
  if (!ShowDebugOverlay) {
    button->SetActive(false);
    console->SetActive(false);
    return;
  }
  _debugButton = button->GetComponent<Image>();
  _debugConsole = console->GetComponent<Text>();
}

void DebugPanel::Print(std::string message) {
  if (!ShowDebugOverlay) return;
  // Before Start has found the console, a message reaches the log alone.
  Log::Info(message);
  if (Text* console = _debugConsole.Get()) console->SetText(std::move(message));
}

void DebugPanel::SetColor(Color color) {
  if (!ShowDebugOverlay) return;
  if (Image* button = _debugButton.Get()) button->Color = color;
}

KELVARON_REGISTER_CLASS(DebugPanel, [](auto& c) {
  c.Field("ShowDebugOverlay", &DebugPanel::ShowDebugOverlay);
  c.Method("Print", &DebugPanel::Print);
  c.Method("SetGreen", &DebugPanel::SetGreen);
  c.Method("SetRed", &DebugPanel::SetRed);
  c.Method("SetColor", &DebugPanel::SetColor);
})

}  // namespace kelvaron
