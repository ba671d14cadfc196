#pragma once
// A demo's rendered judge (the one `kelvaron evaluate` runs) on a world under a sensor profile, for
// the demos' ground-truth tests: every score is expected within the bound the judge states for
// that profile, and nothing logged as an error. The scores come back for checks of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "evaluation/ar_scene.hpp"
#include "evaluation/frame_judge.hpp"
#include "evaluation/evaluation_cell.hpp"
#include "support/score_value.hpp"

namespace kelvaron::testing {

inline std::vector<evaluation::Score> ExpectRenderedJudgeHolds(const std::string& demo, const std::string& sensor,
                                                               const std::string& world = "room") {
  const evaluation::JudgeEntry* entry = evaluation::FindJudge(demo);
  if (!entry || !entry->scene) {
    ADD_FAILURE() << demo << " has no rendered judge";
    return {};
  }
  LogCapture log;
  auto scores = entry->scene({world, sensor, 1, demo}, sensor);
  if (!scores) {
    ADD_FAILURE() << demo << " on " << world << " under " << sensor << ": " << scores.Error();
    return {};
  }
  for (const evaluation::Score& s : *scores) {
    EXPECT_TRUE(s.pass) << s.name << ": " << s.value << " " << s.unit << ", bound " << BoundText(s);
    ::testing::Test::RecordProperty(sensor + ": " + s.name, std::to_string(s.value));
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.Count(LogLevel::Error) ? log.Messages(LogLevel::Error).front() : "");
  return std::move(scores).Value();
}

}  // namespace kelvaron::testing
