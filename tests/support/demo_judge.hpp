#pragma once
// A demo's ground-truth test through the evaluation's own judge of it (the judges that run the
// demo's components on a world, evaluation/interaction_scene_judges.hpp): the judge runs on a
// cell, every score that has a bound under the cell's profile holds it, and the scores are kept as
// the test's properties (name, value and unit), so the figures show in the test report.
//
//   const auto scores = JudgeHolds(evaluation::JudgeLaserDemo, {"room", "phone", 1, "laser"});
//   EXPECT_GE(ScoreValue(scores, "demo: shots that bounced"), 6);
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evaluation/evaluation_cell.hpp"
#include "evaluation/score.hpp"
#include "support/score_value.hpp"

namespace kelvaron::testing {

using DemoJudge = Result<std::vector<evaluation::Score>> (*)(const evaluation::EvaluationCell&,
                                                              const std::string& profile);

// The judge's scores on `cell` (judged under the cell's sensor name as its profile), each bounded
// one expected to hold; empty when the judge could not run (a failure).
inline std::vector<evaluation::Score> JudgeHolds(DemoJudge judge, const evaluation::EvaluationCell& cell) {
  SCOPED_TRACE(cell.world + ", " + cell.sensor);
  auto judged = judge(cell, cell.sensor);
  EXPECT_TRUE(judged) << (judged ? "" : judged.Error());
  if (!judged) return {};
  for (const evaluation::Score& s : *judged) {
    EXPECT_TRUE(s.pass) << s.name << " = " << s.value << " " << s.unit << ", bound "
                        << evaluation::BoundText(s);
    ::testing::Test::RecordProperty(cell.world + " " + cell.sensor + ": " + s.name + " (" + s.unit + ")",
                                    std::to_string(s.value));
  }
  return std::move(judged).Value();
}

}  // namespace kelvaron::testing
