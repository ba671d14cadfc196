#pragma once
// A debug overlay of a button whose colour signals a state and a console line that shows the last
// printed message. One at a time; it needs the scene objects "DebugButton" and "DebugConsole".
#include <string>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Image;
class Text;

class DebugPanel : public Component {
 public:
  static const Color _colorRed;
  static const Color _colorGreen;
  static DebugPanel* Instance() { return _instance.Get(); }

  bool ShowDebugOverlay = true;

  void OnCreate() override;
  void Start() override;

  void Print(std::string message);
  void SetGreen() { SetColor(_colorGreen); }
  void SetRed() { SetColor(_colorRed); }
  void SetColor(Color color);

 private:
  static Ref<DebugPanel> _instance;
  Ref<Image> _debugButton;
  Ref<Text> _debugConsole;
};

}  // namespace kelvaron
