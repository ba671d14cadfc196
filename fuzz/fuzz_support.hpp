#pragma once
// Helpers shared by the fuzz targets: loaders that read files get each input as a file in a
// private scratch folder, and the log is kept quiet (loaders log what is wrong with every input).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/log.hpp"

namespace kelvaron::fuzz {

// A scratch folder of this process, made once and left for the next run to reuse.
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("kelvaron-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// Writes the input to `relative` under the scratch folder; its full path.
inline std::filesystem::path WriteInput(const std::string& relative, const std::uint8_t* data,
                                        std::size_t size) {
  const auto path = Scratch() / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

inline std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace kelvaron::fuzz
