#pragma once
// The grid of an evaluation: worlds × sensor profiles × seeds × demos, each cell run on its own.
// Cells run in child processes, `jobs` at a time (the engine keeps class-level state, so one
// process holds one cell), or one after another in this process when no child command is given;
// either way the results are the same and come back in the grid's order.
//
// A child is started as CHILD_COMMAND... CELL_JSON (no shell) and writes the cell's result
// (CellResultToJson) on its standard output, exiting 0; anything else fails that cell with the
// child's last words. A cell that fails does not stop the others.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "evaluation/evaluation_cell.hpp"

namespace kelvaron::evaluation {

struct EvaluationGrid {
  std::vector<std::string> worlds{"room"};
  std::vector<std::string> sensors{"phone"};
  std::vector<std::uint32_t> seeds{1};
  std::vector<std::string> demos;  // empty: every demo with a judge
  int frames = 30;
};

// World-major, then sensor, seed and demo.
std::vector<EvaluationCell> Cells(const EvaluationGrid& grid);

struct CellOutcome {
  EvaluationCell cell;
  Result<CellResult> result = Fail("not run");
};

struct GridOptions {
  int jobs = 0;  // cells at once; 0: one per core
  std::vector<std::string> childCommand;  // empty: run the cells in this process
  // Appended to a child's command (after the cell) for the cells that take the demo's tile: the
  // grid's first seed of each world, profile and demo; in this process those cells keep
  // `cell.tile`, the others run without it.
  std::vector<std::string> tileArguments;
  // Called on the calling thread after each cell, with how many are done of how many.
  std::function<void(std::size_t done, std::size_t total, const CellOutcome&)> onCell;
  CellOptions cell;  // for cells run in this process (a child takes its own from its command)
};

std::vector<CellOutcome> RunGrid(const EvaluationGrid& grid, const GridOptions& options);

// One demo's results as a table: a row per score (in the judge's order), a column per world and
// sensor profile ("room/phone", in the grid's order), each cell the worst seed's score (lowest
// where more is better) and whether any seed failed its bound.
struct DemoTable {
  struct Entry {
    const Score* worst = nullptr;
    bool failed = false;
  };
  std::string demo;
  std::vector<std::string> columns, scores;
  std::map<std::pair<std::string, std::string>, Entry> entries;  // (score, column)
  std::map<std::string, const CellResult*> firstSeed;          // column -> its first result
  std::vector<const CellOutcome*> failedCells;                  // cells that could not run
  const Entry* At(const std::string& score, const std::string& column) const;
};
std::vector<DemoTable> DemoTables(const std::vector<CellOutcome>& outcomes);

// The command-line parts: "1-3,7" → 1 2 3 7; "a,b" → a b. Empty on a malformed list, with why.
Result<std::vector<std::uint32_t>> ParseSeeds(const std::string& text);
std::vector<std::string> SplitList(const std::string& text);

// One document with the grid, the build, the versions of the world and profile files, and every
// cell's scores (failed cells with their error).
OrderedJson GridToJson(const EvaluationGrid& grid, const std::vector<CellOutcome>& outcomes,
                       const std::string& build);

}  // namespace kelvaron::evaluation
