/*
 * Smooths the frame time on each update and, in the GUI pass, formats it and draws it as a label
 * across the top of the screen.
 */
#include "ui/fps_text.hpp"

#include <cstdio>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/immediate_gui.hpp"

namespace kelvaron {

void FpsText::Update() {
  const Time& time = GetEngine().GetTime();
  const float measured = time.RealDeltaTime() > 0 ? time.RealDeltaTime() : time.DeltaTime();
  // Closes a tenth of the gap to the measured time: from 0, steady 20 ms frames give 2, then 3.8,
  // then 5.42 ms.
  _deltaTime += (measured - _deltaTime) * 0.1f;
}

std::string FpsText::ReadoutText() const {
  char buffer[96];
  int n = std::snprintf(buffer, sizeof buffer, "%.1f ms, %.0f fps", _deltaTime * 1000.0f,
                        1.0f / _deltaTime);
  const float fixed = GetEngine().GetTime().FixedFrameTime();
  // snprintf returns the length the full text needs, so n below the buffer size means nothing was
  // cut and the suffix can start at the terminator.
  if (fixed > 0 && n > 0 && n < int(sizeof buffer))
    std::snprintf(buffer + n, sizeof buffer - n, ", clock fixed at %.1f ms", fixed * 1000.0f);
  return buffer;
}

void FpsText::OnGui() {
  ImmediateGui* gui = GetEngine().Service<ImmediateGui>();
  if (!gui) return;
  Input& input = GetEngine().GetInput();
  int w = input.ScreenWidth(), h = input.ScreenHeight();
  GuiStyle style;
  style.alignment = TextAnchor::UpperLeft;
  style.fontSize = h / 50;
  style.textColor = Color(0.0f, 0.0f, 0.5f, 1.0f);
  gui->Label(Rect{0, 0, static_cast<float>(w), static_cast<float>(h / 50)}, ReadoutText(), style);
}

KELVARON_REGISTER_CLASS(FpsText, [](auto&) {})

}  // namespace kelvaron
