/*
 * Smooths the frame time in Update and draws it as text in OnGui, if the engine has an immediate
 * GUI service.
 */
#include "ui/fps_text.hpp"

#include <cstdio>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/immediate_gui.hpp"

namespace kelvaron {

void FpsText::Update() {
  // Moves a tenth of the way to the newest frame time: from 0.020 s, one frame of 0.030 s gives
  // 0.021 s.
  _deltaTime += (GetEngine().GetTime().DeltaTime() - _deltaTime) * 0.1f;
}

std::string FpsText::ReadoutText() const {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f ms, %.0f fps", _deltaTime * 1000.0f,
                1.0f / _deltaTime);
  return buffer;
}

void FpsText::OnGui() {
  ImmediateGui* gui = GetEngine().Service<ImmediateGui>();
  if (!gui) return;
  Input& input = GetEngine().GetInput();
  int w = input.ScreenWidth(), h = input.ScreenHeight();
  GuiStyle style;
  style.alignment = TextAnchor::UpperLeft;
  // Integer division: a screen 1920 pixels high gives font size 38.
  style.fontSize = h / 50;
  style.textColor = Color(0.0f, 0.0f, 0.5f, 1.0f);
  gui->Label(Rect{0, 0, static_cast<float>(w), static_cast<float>(h / 50)}, ReadoutText(), style);
}

KELVARON_REGISTER_CLASS(FpsText, [](auto&) {})

}  // namespace kelvaron
