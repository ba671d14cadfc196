// Input scripts: parsed, then played for a few frames into an engine.
#include "backends/desktop/input_script.hpp"
#include "backends/desktop/input_script_player.hpp"
#include "engine/engine.hpp"
#include "fuzz_support.hpp"

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto script = ParseInputScript(fuzz::Text(data, size), "fuzz.json");
  if (!script) return 0;
  LogCapture quiet;
  Engine engine;
  // A fixed step keeps runs repeatable: eight frames of 0.02 s cover at most 0.16 s, whatever the
  // machine's speed.
  engine.GetTime().SetFixedFrameTime(0.02f);
  engine.CreateScene("Fuzz");
  {
    // The inner block destroys the player before Shutdown, while the engine it was given is still
    // running.
    InputScriptPlayer player(engine, std::move(script).Value());
    player.SetKeepGoing(true);
    for (int frame = 0; frame < 8 && !engine.QuitRequested(); ++frame) engine.Step();
  }
  engine.Shutdown();
  return 0;
}
