#pragma once
// The app shell's surroundings on the desktop: the UI system, the Android bridge stand-in and the
// app services, on a 540 x 1170 portrait screen with 0.02 s frames.
#include "backends/desktop/android_bridge.hpp"
#include "backends/desktop/app_services.hpp"
#include "backends/desktop/input_script_player.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/engine_fixture.hpp"
#include "ui/device_orientation_init.hpp"

namespace kelvaron::testing {

class AppShellFixture : public EngineFixture {
 protected:
  AppShellFixture() {
    DeviceOrientationInit::DeviceOrientationInstance = DeviceOrientation::Unknown;
  }

  // Creates an object inactive, lets `setup` add components and settings, then activates it, as a
  // scene file would (settings are in place before the creation hooks).
  template <typename Setup>
  SceneObject* Build(const std::string& name, Setup setup, SceneObject* parent = nullptr) {
    SceneObject* o = Create(name);
    o->SetActive(false);
    if (parent) o->GetTransform().SetParent(&parent->GetTransform(), false);
    setup(*o);
    o->SetActive(true);
    return o;
  }
  // Plays touches from an input script (events without the surrounding list).
  void Script(const std::string& events) {
    auto script = ParseInputScript("{ \"events\": [\n" + events + "\n] }", "test.json");
    ASSERT_TRUE(script) << script.Error();
    player = std::make_unique<InputScriptPlayer>(engine, std::move(script.Value()));
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kFrameTime + 0.5f)); }

  DesktopAndroidBridge bridge{engine};
  DesktopAppServices app{engine, files.Path().string() + "/data"};
  std::unique_ptr<InputScriptPlayer> player;
  UiSystem ui{engine};
};

}  // namespace kelvaron::testing
