#pragma once
// Surface textures of simulated worlds, read from PNG files.
#include <filesystem>
#include <memory>

#include "backends/vimbra/world.hpp"
#include "core/result.hpp"

namespace kelvaron::vimbra {

// Reads an 8-bit PNG (grey, grey-alpha, RGB or RGBA; alpha ignored) into linear colour.
Result<std::shared_ptr<const TextureImage>> LoadTextureImage(const std::filesystem::path& path);

}  // namespace kelvaron::vimbra
