/*
 * Turns JSON into checked sensor settings. Text and files alike end in one reader, which starts
 * from the default profile, overwrites one field for each key and stops at the first bad one, so a
 * caller gets a complete profile or an error. A bare name is first resolved to a file under the
 * asset root, and the directory listing supplies the known names when that file is missing.
 */
#include "backends/vimbra/sensor_profile_loader.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include "engine/json_file.hpp"
#include <sstream>

#include "backends/vimbra/world_loader.hpp"

namespace kelvaron::vimbra {
namespace {

using Json = json::Json;

// Ties a JSON key to the float field it fills, through a member pointer, so that one lookup and
// one range check serve the whole table. Both limits are allowed values: edgeBleedPx accepts 8 and
// refuses 8.5.
struct Setting {
  const char* key;
  float SensorProfile::*member;
  float lo, hi;
};

// Every numeric setting with the range that makes sense for it.
const Setting kSettings[] = {
    {"errorBase", &SensorProfile::errorBase, 0, 1},
    {"errorQuadratic", &SensorProfile::errorQuadratic, 0, 1},
    {"errorOffset", &SensorProfile::errorOffset, 0, 10},
    {"errorCorrelationPx", &SensorProfile::errorCorrelationPx, 1, 64},
    {"flicker", &SensorProfile::flicker, 0, 1},
    {"edgeJump", &SensorProfile::edgeJump, 0.001f, 1},
    {"edgeBleedPx", &SensorProfile::edgeBleedPx, 0, 8},
    {"thinStructurePx", &SensorProfile::thinStructurePx, 0, 16},
    {"rangeFadeStart", &SensorProfile::rangeFadeStart, 0, 100},
    {"maxRange", &SensorProfile::maxRange, 0, 100},
    {"textureMin", &SensorProfile::textureMin, 0, 1},
    {"darkAlbedo", &SensorProfile::darkAlbedo, 0, 1},
    {"regionPx", &SensorProfile::regionPx, 0, 64},
    {"rawNoiseScale", &SensorProfile::rawNoiseScale, 0, 10},
    {"imuRate", &SensorProfile::imuRate, 1, 2000},
    {"accelBias", &SensorProfile::accelBias, 0, 10},
    {"accelNoise", &SensorProfile::accelNoise, 0, 10},
    {"gyroBias", &SensorProfile::gyroBias, 0, 1},
    {"gyroNoise", &SensorProfile::gyroNoise, 0, 1},
};

// A stream prints six significant digits at most, so the limit 0.001f, widened to double, reads
// 0.001 in a message rather than with its float rounding error.
std::string Show(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

Result<SensorProfile> Read(const Json& root, const std::string& source) {
  auto fail = [&](const std::string& where, const std::string& what) -> Result<SensorProfile> {
    return Fail(source + ": " + where + ": " + what);
  };
  if (!root.is_object()) return fail("/", "a sensor profile is a JSON object");
  SensorProfile profile;
  // The fallback name comes from the source, "dir/phone.json" giving "phone"; a "name" key in the
  // object replaces it.
  profile.name = std::filesystem::path(source).stem().string();
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& key = it.key();
    const std::string where = "/" + json::PointerToken(key);
    const Json& v = it.value();
    if (key == "name" || key == "description") {
      if (!v.is_string()) return fail(where, "expected a string");
      (key == "name" ? profile.name : profile.description) = v.get<std::string>();
      continue;
    }
    // Handled apart from the table, which holds only float members. A number written as 2.0 is
    // refused too, as it isn't stored as an integer.
    if (key == "poseLagFrames") {
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 10)
        return fail(where, "expected a whole number of frames in 0..10, got " + json::Describe(v));
      profile.poseLagFrames = int(v.get<long long>());
      continue;
    }
    const Setting* setting = nullptr;
    for (const Setting& s : kSettings)
      if (key == s.key) setting = &s;
    if (!setting) return fail(where, "unknown key \"" + key + "\"");
    float f = 0.0f;
    if (!json::ReadFloat(v, f)) return fail(where, "expected a number, got " + json::Describe(v));
    const double d = f;
    if (d < setting->lo || d > setting->hi)
      return fail(where, "must lie in " + Show(setting->lo) + ".." + Show(setting->hi) + ", got " + Show(d));
    profile.*(setting->member) = float(d);
  }
  // Checked after the loop because the two keys are judged together, whichever is read first. With
  // maxRange 0 there is no limit to compare with, so any fade start in its own range passes.
  if (profile.maxRange > 0.0f && profile.rangeFadeStart > profile.maxRange)
    return fail("/rangeFadeStart", "must not lie past \"maxRange\" (" + Show(profile.maxRange) + ")");
  return profile;
}

}  // namespace

Result<SensorProfile> ParseSensorProfile(const std::string& text, const std::string& sourceName) {
  auto root = json::Parse(text, sourceName);
  if (!root) return Fail(root.Error());
  return Read(*root, sourceName);
}

Result<SensorProfile> LoadSensorProfile(const std::string& nameOrPath) {
  const std::filesystem::path given(nameOrPath);
  std::filesystem::path file = given;
  // Only a name with neither extension nor directory is looked up in the assets: "phone" is, while
  // "phone.json" and "dir/phone" are opened as paths.
  if (!given.has_extension() && !given.has_parent_path()) {
    file = AssetRoot() / "sensors" / (nameOrPath + ".json");
    if (!std::filesystem::exists(file)) {
      // Reached only when no ideal.json exists; such a file would be read like any other and so
      // takes precedence over the defaults.
      if (nameOrPath == "ideal") return SensorProfile{};
      std::string known;
      for (const std::string& n : SensorProfileNames()) known += (known.empty() ? "" : ", ") + n;
      return Fail(file.string() + ": no sensor profile named \"" + nameOrPath + "\" (" + known + ")");
    }
  }
  auto root = json::ReadFile(file);
  if (!root) return Fail(root.Error());
  return Read(*root, file.string());
}

std::vector<std::string> SensorProfileNames() {
  std::vector<std::string> names{"ideal"};
  std::error_code ec;
  // With the error code overload, a missing directory yields an empty range instead of throwing,
  // which leaves just "ideal".
  for (const auto& entry : std::filesystem::directory_iterator(AssetRoot() / "sensors", ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  // unique drops only adjacent repeats, so the sort must come first; an ideal.json would otherwise
  // list "ideal" twice.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace kelvaron::vimbra
