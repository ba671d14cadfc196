// The grid of an evaluation: its cells in order, the command line's lists and seed ranges, and the
// same results from child processes of the program, several at once, as from one loop here.
#include <gtest/gtest.h>

#include "evaluation/evaluation_grid.hpp"
#include "core/image.hpp"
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

// The demo's tile is a picture, made once per world, profile and demo (the grid's first seed, here
// the 3 listed first): a tile that cannot be made is noted and leaves the scores alone, and the
// document compared between runs holds no pictures.
TEST(EvaluationGrid, OnlyTheFirstSeedTakesTheDemosTileAndAFailedTileLeavesTheScoresAlone) {
  const EvaluationGrid grid{{"room"}, {"phone"}, {3, 1}, {"laser", "water"}, 2};
  GridOptions here;
  here.cell.pictures = true;
  std::vector<EvaluationCell> asked;
  here.cell.tile = [&](const EvaluationCell& cell) -> Result<std::vector<std::uint8_t>> {
    asked.push_back(cell);
    if (cell.demo == "water") return Fail("no tile here");
    return std::vector<std::uint8_t>{1, 2, 3};
  };
  const auto tiled = RunGrid(grid, here);
  ASSERT_EQ(asked.size(), 2u);
  for (const EvaluationCell& c : asked) EXPECT_EQ(c.seed, 3u) << c.demo;
  const auto plain = RunGrid(grid, {});
  ASSERT_EQ(tiled.size(), plain.size());
  for (std::size_t i = 0; i < tiled.size(); ++i) {
    ASSERT_TRUE(tiled[i].result) << tiled[i].result.Error();
    const CellResult& r = *tiled[i].result;
    SCOPED_TRACE(r.cell.demo + " seed " + std::to_string(r.cell.seed));
    const bool first = r.cell.seed == 3;
    const std::vector<std::uint8_t> tile = first && r.cell.demo == "laser" ? std::vector<std::uint8_t>{1, 2, 3}
                                                                          : std::vector<std::uint8_t>{};
    EXPECT_EQ(r.tilePng, tile);
    EXPECT_EQ(r.tileNote, first && r.cell.demo == "water" ? "no tile here" : "");
    EXPECT_EQ(r.Pass(), plain[i].result->Pass());
    // The tile and its note travel in the cell's JSON, as a child process hands them over.
    auto back = CellResultFromJson(Json::parse(CellResultToJson(r).dump()));
    ASSERT_TRUE(back) << back.Error();
    EXPECT_EQ(back->tilePng, r.tilePng);
    EXPECT_EQ(back->tileNote, r.tileNote);
  }
  EXPECT_EQ(GridToJson(grid, tiled, "test").dump(), GridToJson(grid, plain, "test").dump());
}

// A child asked for the tile runs the demo's tour section and hands back its sheet frame: the
// tour's tile width, taller than wide as the portrait phone's screen is.
TEST(EvaluationGrid, AChildAskedForTheTileHandsBackTheDemosSheetFrame) {
  const EvaluationGrid grid{{"room"}, {"phone"}, {1, 2}, {"occlusion"}, 2};
  GridOptions children;
  children.childCommand = {KELVARON_APP, "evaluate", "--pictures", "--cell"};
  children.tileArguments = {"--tile"};
  const auto outcomes = RunGrid(grid, children);
  ASSERT_EQ(outcomes.size(), 2u);
  for (const CellOutcome& o : outcomes) ASSERT_TRUE(o.result) << o.result.Error();
  const CellResult& first = *outcomes[0].result;
  ASSERT_FALSE(first.tilePng.empty()) << first.tileNote;
  auto tile = DecodePng8(first.tilePng);
  ASSERT_TRUE(tile) << tile.Error();
  EXPECT_EQ(tile->width, 240);
  EXPECT_GT(tile->height, tile->width);
  EXPECT_TRUE(outcomes[1].result->tilePng.empty()) << "the second seed takes none";
  EXPECT_FALSE(outcomes[1].result->viewPng.empty()) << "but its own pictures";
}

}  // namespace
}  // namespace kelvaron::evaluation
