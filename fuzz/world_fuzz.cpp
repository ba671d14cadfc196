// World files of the desktop AR runtime.
#include "backends/vimbra/world_loader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto world = kelvaron::vimbra::ParseWorld(kelvaron::fuzz::Text(data, size), "fuzz.json");
  (void)world;
  return 0;
}
