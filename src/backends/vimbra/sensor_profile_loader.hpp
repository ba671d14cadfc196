#pragma once
// Reads sensor profiles (sensor_profile.hpp) from JSON files: assets/sensors/NAME.json, or any
// file by path. Format: an object with "name" and "description" (strings) and any of the
// profile's numeric settings under their member names ("errorBase", "errorQuadratic", ...,
// "poseLagFrames"); settings not given keep the ideal profile's values. Unknown keys are errors.
// Failures name the file and the place: "phone.json: /edgeBleedPx: must lie in 0..8, got 12".
#include <string>
#include <vector>

#include "backends/vimbra/sensor_profile.hpp"
#include "core/result.hpp"

namespace kelvaron::vimbra {

// A profile by name ("phone" -> <asset root>/sensors/phone.json) or by file path. "ideal" is
// always there, file or not.
Result<SensorProfile> LoadSensorProfile(const std::string& nameOrPath);
Result<SensorProfile> ParseSensorProfile(const std::string& text, const std::string& sourceName);
// The names of the built-in profiles, sorted.
std::vector<std::string> SensorProfileNames();

}  // namespace kelvaron::vimbra
