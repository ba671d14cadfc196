// Mesh asset files, through the asset loader whatever reads their format.
#include "engine/assets.hpp"
#include "engine/rendering/mesh.hpp"
#include "fuzz_support.hpp"

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LogCapture quiet;
  Assets assets;
  assets.SetRoot(fuzz::Scratch());
  fuzz::WriteInput("meshes/fuzz.obj", data, size);
  (void)assets.Load<Mesh>("meshes/fuzz.obj");
  return 0;
}
