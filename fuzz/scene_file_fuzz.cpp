// Scene and template files: the input is both a scene and the template "templates/fuzz.json",
// so templates that place themselves are exercised too.
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "fuzz_support.hpp"

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine* engine = [] {
    auto* e = new Engine();
    e->GetAssets().SetRoot(fuzz::Scratch());
    e->CreateScene("Fuzz");
    return e;
  }();
  LogCapture quiet;
  fuzz::WriteInput("scenes/fuzz.json", data, size);
  fuzz::WriteInput("templates/fuzz.json", data, size);
  engine->GetAssets().ClearCache();
  Scene* scene = nullptr;
  if (engine->LoadScene("scenes/fuzz.json", &scene).empty() && scene) {
    engine->Step();
    engine->UnloadSceneAsync(scene);
    engine->Step();
  }
  if (auto t = engine->GetAssets().Load<ObjectTemplate>("templates/fuzz.json")) {
    if (SceneObject* copy = engine->Instantiate(*t)) engine->DestroyImmediate(copy);
  }
  return 0;
}
