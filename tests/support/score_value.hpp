#pragma once
// A judge's score by name, for the tests that check one of a judge's scores on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evaluation/score.hpp"

namespace kelvaron::testing {

// The value of the score named `name`; a failure and not a number (which fails any comparison)
// without one.
inline double ScoreValue(const std::vector<evaluation::Score>& scores, const std::string& name) {
  for (const evaluation::Score& s : scores)
    if (s.name == name) return s.value;
  ADD_FAILURE() << "no score \"" << name << "\"";
  return std::nan("");
}

}  // namespace kelvaron::testing
