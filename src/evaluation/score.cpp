/*
 * Turns a measured value into a verdict: Judged looks up the limit for the sensor profile, lets
 * the bound decide, and stores limit and direction in the score, from which BoundText later prints
 * them.
 */
#include "evaluation/score.hpp"

#include <cmath>
#include <cstdio>

namespace kelvaron::evaluation {

std::optional<double> Bound::LimitFor(const std::string& profile) const {
  if (auto it = limits.find(profile); it != limits.end()) return it->second;
  // With limits ideal 95 and phone 90, an unnamed profile gets 90 through the default fallback.
  if (fallback.empty()) return std::nullopt;
  if (auto it = limits.find(fallback); it != limits.end()) return it->second;
  return std::nullopt;
}

bool Bound::Holds(double value, double limit) const {
  // Without this check, infinity would satisfy an at-least bound.
  if (!std::isfinite(value)) return false;
  return kind == Kind::AtLeast ? value >= limit : value <= limit;
}

Bound AtLeast(std::map<std::string, double> limits) {
  return Bound{Bound::Kind::AtLeast, std::move(limits)};
}

Bound AtMost(std::map<std::string, double> limits) {
  return Bound{Bound::Kind::AtMost, std::move(limits)};
}

Score Judged(std::string name, std::string unit, double value, const Bound& bound,
             const std::string& profile) {
  Score s{std::move(name), std::move(unit), value, bound.LimitFor(profile), bound.kind, true};
  // With no limit, pass stays true even for a NaN value.
  if (s.limit) s.pass = bound.Holds(value, *s.limit);
  return s;
}

std::string BoundText(const Score& score) {
  if (!score.limit) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%s %g %s",
                score.kind == Bound::Kind::AtLeast ? ">=" : "<=", *score.limit, score.unit.c_str());
  return text;
}

}  // namespace kelvaron::evaluation
