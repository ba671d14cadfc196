// The grid of an evaluation: its cells in order, the command line's lists and seed ranges, and the
// same results from child processes of the program, several at once, as from one loop here.
#include <gtest/gtest.h>

#include "evaluation/evaluation_grid.hpp"
#include "evaluation/frame_judge.hpp"

namespace kelvaron::evaluation {
namespace {

TEST(EvaluationGrid, CellsRunWorldMajorAndEveryJudgedDemoByDefault) {
  EvaluationGrid grid{{"room", "tabletop"}, {"ideal", "phone"}, {1, 2, 3}, {"laser", "snow"}, 4};
  const auto cells = Cells(grid);
  ASSERT_EQ(cells.size(), 24u);
  EXPECT_EQ(cells.front(), (EvaluationCell{"room", "ideal", 1, "laser", 4}));
  EXPECT_EQ(cells[1], (EvaluationCell{"room", "ideal", 1, "snow", 4}));
  EXPECT_EQ(cells.back(), (EvaluationCell{"tabletop", "phone", 3, "snow", 4}));
  grid.demos.clear();
  EXPECT_EQ(Cells(grid).size(), 2u * 2u * 3u * Judges().size());
}

TEST(EvaluationGrid, ParsesSeedListsAndRangesAndNamesWhatIsWrong) {
  EXPECT_EQ(*ParseSeeds("1-3,7"), (std::vector<std::uint32_t>{1, 2, 3, 7}));
  EXPECT_EQ(*ParseSeeds("5"), (std::vector<std::uint32_t>{5}));
  for (const char* bad : {"", "x", "3-1", "1-", "-2", "1-100000", "1,,b"}) {
    auto seeds = ParseSeeds(bad);
    EXPECT_FALSE(seeds) << bad;
  }
  EXPECT_EQ(SplitList("room,,desk-scan"), (std::vector<std::string>{"room", "desk-scan"}));
}

// Two worlds, two profiles, two seeds, two demos: sixteen cells in child processes of the program,
// four at a time, give the document one loop in this process gives, and a second run the same.
TEST(EvaluationGrid, ChildProcessesGiveTheSameDocumentAsOneLoopHere) {
  const EvaluationGrid grid{{"room", "tabletop"}, {"ideal", "phone"}, {1, 2}, {"occlusion", "laser"}, 3};
  GridOptions children;
  children.jobs = 4;
  children.childCommand = {KELVARON_APP, "evaluate", "--cell"};
  std::size_t calls = 0;
  children.onCell = [&](std::size_t done, std::size_t total, const CellOutcome&) {
    ++calls;
    EXPECT_EQ(done, calls);
    EXPECT_EQ(total, 16u);
  };
  const auto parallel = RunGrid(grid, children);
  EXPECT_EQ(calls, 16u);
  const auto serial = RunGrid(grid, {});
  for (const CellOutcome& o : parallel) ASSERT_TRUE(o.result) << o.result.Error();
  const std::string a = GridToJson(grid, parallel, "test").dump();
  EXPECT_EQ(a, GridToJson(grid, serial, "test").dump());
  children.onCell = nullptr;
  EXPECT_EQ(a, GridToJson(grid, RunGrid(grid, children), "test").dump());
}

TEST(EvaluationGrid, AFailedChildFailsItsCellAloneWithItsLastWords) {
  const EvaluationGrid grid{{"room", "nosuchworld"}, {"phone"}, {1}, {"water"}, 2};
  GridOptions children;
  children.childCommand = {KELVARON_APP, "evaluate", "--cell"};
  const auto outcomes = RunGrid(grid, children);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_TRUE(outcomes[0].result) << outcomes[0].result.Error();
  ASSERT_FALSE(outcomes[1].result);
  EXPECT_NE(outcomes[1].result.Error().find("nosuchworld"), std::string::npos)
      << outcomes[1].result.Error();
  const OrderedJson doc = GridToJson(grid, outcomes, "test");
  EXPECT_FALSE(doc["pass"].get<bool>());
  EXPECT_TRUE(doc["cells"][1].contains("error"));

  children.childCommand = {"/nonexistent/kelvaron", "evaluate", "--cell"};
  const auto unstarted = RunGrid(grid, children);
  ASSERT_FALSE(unstarted[0].result);
  EXPECT_NE(unstarted[0].result.Error().find("/nonexistent/kelvaron"), std::string::npos)
      << unstarted[0].result.Error();
}

}  // namespace
}  // namespace kelvaron::evaluation
