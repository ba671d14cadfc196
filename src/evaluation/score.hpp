#pragma once
// A judge's named measure with its unit, and the bound it is held to under a sensor profile.
// Values are stored in the unit they are shown in ("%" 0..100, "mm", "deg", "count"), so a table,
// the JSON document and the report all read the same number.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvaron::evaluation {

// At least or at most a limit; which limit depends on the sensor profile the cell ran with.
struct Bound {
  enum class Kind { AtLeast, AtMost };
  Kind kind = Kind::AtLeast;
  // Limit per profile name; a profile not named here is held to `fallback`'s limit (the phone's
  // by convention: the profile a user sees), or to none when `fallback` is empty.
  std::map<std::string, double> limits;
  std::string fallback = "phone";

  // The limit that holds for PROFILE, or none when neither it nor the fallback is named.
  std::optional<double> LimitFor(const std::string& profile) const;
  bool Holds(double value, double limit) const;
};

Bound AtLeast(std::map<std::string, double> limits);
Bound AtMost(std::map<std::string, double> limits);

struct Score {
  std::string name;  // "within 2 cm of the true surface"
  std::string unit;  // "%", "mm", "deg", "count"
  double value = 0;
  // The bound's limit for the cell's profile and its direction; no limit: shown, not judged.
  std::optional<double> limit;
  Bound::Kind kind = Bound::Kind::AtLeast;
  bool pass = true;
};

// A score judged against its bound under PROFILE. A value that is not a number fails any bound.
Score Judged(std::string name, std::string unit, double value, const Bound& bound,
             const std::string& profile);

// "≥ 90 %" / "≤ 20 mm", for tables.
std::string BoundText(const Score& score);

}  // namespace kelvaron::evaluation
