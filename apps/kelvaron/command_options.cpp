/*
 * Builds the checks and ready-made options that commands attach to their CLI11 nodes. A check is a
 * function on the option's text that returns an empty string to accept it or a message to refuse
 * it. The Add functions bind an option to the caller's variables by reference, so those variables
 * must outlive the parse and hold their defaults before the call, since the help text takes the
 * defaults from them at that moment.
 */
#include "command_options.hpp"

#include <charconv>
#include <cstdio>

namespace kelvaron::app {

CLI::Validator WholeNumber(long long lo, long long hi) {
  // An upper limit at the type's maximum counts as no limit, so the message reads "from 0 up"
  // instead of naming a huge number.
  const std::string range = "from " + std::to_string(lo) +
                            (hi == std::numeric_limits<long long>::max() ? std::string(" up")
                                                                         : " to " + std::to_string(hi));
  return CLI::Validator(
      [lo, hi, range](std::string& text) -> std::string {
        long long value = 0;
        // from_chars takes no leading space or plus sign and reports overflow through ec;
        // comparing end with the text's end refuses "12x", which would otherwise read as 12.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lo ||
            value > hi)
          return "needs a whole number " + range + ", not \"" + text + "\"";
        text = std::to_string(value);
        return {};
      },
      "");
}

CLI::Validator NumberIn(double lo, double hi, bool aboveLow, const std::string& what) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so "5s" ends early and is refused.
        const bool number = !text.empty() && end == text.c_str() + text.size();
        // NaN fails every comparison, so it is refused with the rest.
        if (number && (aboveLow ? value > lo : value >= lo) && value <= hi) return {};
        char range[96];
        std::snprintf(range, sizeof range, "%s %g to %g", aboveLow ? "above" : "from", lo, hi);
        return "needs " + what + " " + range + ", not \"" + text + "\"";
      },
      "");
}

CLI::Validator NotEmpty(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) { return text.empty() ? "needs " + what : std::string(); }, "");
}

bool ParseSize(const std::string& text, int& width, int& height) {
  int w = 0, h = 0;
  char tail = 0;
  // The %c is there to catch trailing text: "640x480" converts two fields, "640x480p" three and
  // "640" one, so only exactly two will do. The outputs are written after the checks, so a refused
  // text leaves them as they were.
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 8192 ||
      h > 8192)
    return false;
  width = w;
  height = h;
  return true;
}

CLI::Option* AddPixelSize(CLI::App& command, const std::string& name, int& width, int& height,
                          const std::string& description, bool* given) {
  // A size of 0 means there is no default: the message then uses 640x480 as its example, and the
  // help shows no default.
  const std::string example = std::to_string(width > 0 ? width : 640) + "x" +
                              std::to_string(height > 0 ? height : 480);
  CLI::Option* option = command.add_option_function<std::string>(
      "--" + name,
      [&width, &height, given](const std::string& text) {
        // The result can be ignored because CLI11 runs the check below before this callback.
        ParseSize(text, width, height);
        if (given) *given = true;
      },
      description);
  option->type_name("WxH")->check(CLI::Validator(
      [example](std::string& text) {
        // Parsed into locals, so checking alone never changes the caller's size.
        int w = 0, h = 0;
        return ParseSize(text, w, h) ? std::string()
                                     : "needs WIDTHxHEIGHT in pixels (16 to 8192 each), such as " +
                                           example + ", not \"" + text + "\"";
      },
      ""));
  if (width > 0 && height > 0) option->default_str(std::to_string(width) + "x" + std::to_string(height));
  return option;
}

CLI::Option* AddWorld(CLI::App& command, std::string& world) {
  // The name is not checked here; an unknown world shows up when it is opened.
  return command
      .add_option("--world", world, "simulated world by name or file (see kelvaron worlds)")
      ->type_name("NAME|FILE")
      ->capture_default_str();
}

CLI::Option* AddSeed(CLI::App& command, std::uint64_t& seed) {
  // Added as a transform because WholeNumber rewrites the text, so "007" is stored from "7".
  return command.add_option("--seed", seed, "seed of the random numbers")
      ->type_name("N")
      ->transform(WholeNumber(0, 4294967295LL))
      ->capture_default_str();
}

CLI::Option* AddSensorImages(CLI::App& command, std::string& how) {
  // IsMember compares case exactly, so "Raster" is refused.
  return command
      .add_option("--sensor-images", how,
                  "how the simulated camera and depth find what each pixel sees: raster (drawn "
                  "through OpenGL on a context of their own), ray-cast, or auto (raster when "
                  "OpenGL is there)")
      ->type_name("HOW")
      ->capture_default_str()
      ->check(CLI::IsMember({"auto", "raster", "ray-cast"}));
}

}  // namespace kelvaron::app
