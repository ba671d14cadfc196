// Material and render texture asset files, read as a game's assets would be.
#include "engine/assets.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "fuzz_support.hpp"

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LogCapture quiet;
  Assets assets;
  assets.SetRoot(fuzz::Scratch());
  fuzz::WriteInput("materials/fuzz.json", data, size);
  (void)assets.Load<Material>("materials/fuzz.json");
  (void)assets.Load<RenderTexture>("materials/fuzz.json");
  return 0;
}
