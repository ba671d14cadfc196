// PNG textures: the engine's decoder (8- and 16-bit) and the simulated world's texture reader.
#include "backends/vimbra/texture_image.hpp"
#include "core/image.hpp"
#include "fuzz_support.hpp"

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)DecodePng8(bytes);
  (void)DecodePng8(bytes, 4);
  (void)DecodePng16(bytes);
  const auto path = fuzz::WriteInput("textures/fuzz.png", data, size);
  (void)vimbra::LoadTextureImage(path);
  return 0;
}
