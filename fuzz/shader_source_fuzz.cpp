// The shader source preprocessor: every include resolves to the input itself, so include
// expansion and its bounds are exercised along with sections, state and uniform scans.
#include "engine/rendering/shader_source.hpp"
#include "fuzz_support.hpp"

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz::Text(data, size);
  IncludeReader reader = [&text](const std::string&, const std::string& name, std::string& resolved,
                                 std::string& included) {
    if (name.empty() || name.size() > 64) return false;
    resolved = name;
    included = text;
    return true;
  };
  ShaderSource source;
  std::string error;
  ParseShaderSource("fuzz.glsl", text, reader, source, error);
  return 0;
}
