#pragma once
// Kinds of option that several commands share, declared once: checked whole numbers and times,
// pixel sizes, seeds. Each check runs on the text as given, before it is stored, and fails with
// the option's name and what it needs ("--frames: needs a whole number from 0 up, not \"-3\"").
#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>
#include <string>

namespace kelvaron::app {

// A whole number in decimal within [lo, hi]; the text is rewritten as the number it reads
// ("010" is ten, never eight; a sign that the range forbids is refused, never wrapped round).
CLI::Validator WholeNumber(long long lo, long long hi = std::numeric_limits<long long>::max());
// A number within [lo, hi]; with `aboveLow`, lo itself is refused. WHAT names it in the message
// ("a time", "a number of seconds").
CLI::Validator NumberIn(double lo, double hi, bool aboveLow, const std::string& what);
// Text that is not empty; WHAT says what it names ("a folder", "a file").
CLI::Validator NotEmpty(const std::string& what);

// "WxH" in pixels within 16..8192 each; false for any other text.
bool ParseSize(const std::string& text, int& width, int& height);
// --NAME WxH into width and height (checked as ParseSize does); sets *given when it is given.
CLI::Option* AddPixelSize(CLI::App& command, const std::string& name, int& width, int& height,
                          const std::string& description, bool* given = nullptr);
// --world NAME|FILE: a built-in world by name (kelvaron worlds) or a world file.
CLI::Option* AddWorld(CLI::App& command, std::string& world);
// --seed N: the seed of the random numbers, 0 to 4294967295.
CLI::Option* AddSeed(CLI::App& command, std::uint64_t& seed);
// --sensor-images auto|raster|ray-cast: how the simulated sensors find what each pixel sees.
CLI::Option* AddSensorImages(CLI::App& command, std::string& how);

}  // namespace kelvaron::app
