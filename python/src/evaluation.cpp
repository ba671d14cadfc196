// The evaluation library from Python: the grid's cells, one cell's run and the grid's document,
// all as the JSON that `kelvaron evaluate` speaks, so that kelvaron.evaluate (evaluation.py) gives
// the same document whether its cells ran here, in the program or on a cluster's workers.
#include <pybind11/stl.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backends/vimbra/sensor_profile_loader.hpp"
#include "backends/vimbra/world_loader.hpp"
#include "bindings.hpp"
#include "errors.hpp"
#include "evaluation/evaluation_grid.hpp"
#include "evaluation/frame_judge.hpp"

namespace kelvaron::python {
namespace {

namespace py = pybind11;
using namespace kelvaron::evaluation;

// Moves in the vectors that pybind11 has already built from the Python lists, and checks nothing
// itself: grid_cells passes the result to Check, while grid_document uses it as it is.
EvaluationGrid Grid(std::vector<std::string> worlds, std::vector<std::string> sensors,
                    std::vector<std::uint32_t> seeds, std::vector<std::string> demos, int frames) {
  EvaluationGrid grid;
  grid.worlds = std::move(worlds);
  grid.sensors = std::move(sensors);
  grid.seeds = std::move(seeds);
  grid.demos = std::move(demos);
  grid.frames = frames;
  return grid;
}

// What `kelvaron evaluate` refuses before it runs anything.
void Check(const EvaluationGrid& grid) {
  // Demos are left out of this test because an empty list stands for every judged demo; the loop
  // over them below then has nothing to refuse.
  if (grid.worlds.empty() || grid.sensors.empty() || grid.seeds.empty())
    throw py::value_error("worlds, sensors and seeds name at least one each");
  // Both ends are allowed: 1 and 100000 pass, 0 and 100001 raise.
  if (grid.frames < 1 || grid.frames > 100000)
    throw py::value_error("frames needs 1..100000, got " + std::to_string(grid.frames));
  for (const std::string& d : grid.demos) {
    if (FindJudge(d)) continue;
    std::string names;
    for (const JudgeEntry& e : Judges()) names += (names.empty() ? "" : ", ") + e.demo;
    throw py::value_error("no judge for the demo \"" + d + "\"; the judged demos are " + names);
  }
  // Each profile and world is loaded just to learn whether it loads, and the loaded value is
  // dropped at once. A bad name or file is thus reported before a cell is handed out, not part way
  // through a run.
  for (const std::string& s : grid.sensors)
    if (auto p = vimbra::LoadSensorProfile(s); !p) throw Error(p.Error());
  for (const std::string& w : grid.worlds)
    if (auto world = vimbra::LoadWorld(w); !world) throw Error(world.Error());
}

// Turns a parse failure into Python's ValueError; the second argument tells the parser what to
// call the text.
Json ParseJson(const std::string& text, const char* what) {
  auto parsed = json::Parse<Json>(text, what);
  if (!parsed) throw py::value_error(parsed.Error());
  return std::move(parsed).Value();
}

// One cell at a time in a process: the runtime and the judges are not made to share one.
std::mutex& CellMutex() {
  // A function-local static is built on the first call, and C++ makes that safe when several
  // threads get here at once.
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void BindEvaluation(py::module_& m) {
  m.def("judges", [] {
    std::vector<py::dict> out;
    for (const JudgeEntry& e : Judges())
      out.push_back(py::dict(py::arg("demo") = e.demo, py::arg("judge") = e.judge,
                             py::arg("measures") = e.measures));
    return out;
  }, "The demos that have a ground-truth judge, with what each judges and measures");

  // Each cell becomes a JSON string of its own, which run_cell accepts unchanged, so the caller is
  // free to choose where and in what order the cells run.
  m.def("grid_cells",
        [](std::vector<std::string> worlds, std::vector<std::string> sensors,
           std::vector<std::uint32_t> seeds, std::vector<std::string> demos, int frames) {
          const EvaluationGrid grid =
              Grid(std::move(worlds), std::move(sensors), std::move(seeds), std::move(demos), frames);
          Check(grid);
          std::vector<std::string> cells;
          for (const EvaluationCell& c : Cells(grid)) cells.push_back(CellToJson(c).dump());
          return cells;
        },
        py::arg("worlds"), py::arg("sensors"), py::arg("seeds"), py::arg("demos"),
        py::arg("frames"),
        "The grid's cells as JSON, world-major then sensor, seed and demo (demos empty: every "
        "judged demo); raises ValueError or kelvaron.Error for what the program refuses");

  m.def("run_cell",
        [](const std::string& cellJson) {
          auto cell = CellFromJson(ParseJson(cellJson, "cell"));
          if (!cell) throw py::value_error("cell" + cell.Error());
          // Declared without a value so that it can be filled inside the unlocked block and still
          // be read after it.
          std::optional<Result<CellResult>> result;
          {
            // The interpreter's lock is given up before waiting for the mutex, and on the way out
            // the mutex is freed before the interpreter's lock is taken back. A thread therefore
            // never waits for one while holding the other, which could deadlock two callers. Only
            // plain C++ values may be used in this block.
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(CellMutex());
            result.emplace(RunCell(*cell));
          }
          if (!*result) throw Error(result->Error());
          return CellResultToJson(**result).dump();
        },
        py::arg("cell"), "Runs one cell (its JSON) and returns its result's JSON");

  m.def("grid_document",
        [](std::vector<std::string> worlds, std::vector<std::string> sensors,
           std::vector<std::uint32_t> seeds, std::vector<std::string> demos, int frames,
           const std::vector<std::string>& cells, const std::vector<std::optional<std::string>>& results,
           const std::vector<std::string>& errors) {
          // The three lists run in parallel: index i means the same cell in each, so their lengths
          // must match before the loop indexes them.
          if (cells.size() != results.size() || cells.size() != errors.size())
            throw py::value_error("one result or error per cell");
          const EvaluationGrid grid =
              Grid(std::move(worlds), std::move(sensors), std::move(seeds), std::move(demos), frames);
          std::vector<CellOutcome> outcomes;
          for (std::size_t i = 0; i < cells.size(); ++i) {
            auto cell = CellFromJson(ParseJson(cells[i], "cell"));
            if (!cell) throw py::value_error("cell" + cell.Error());
            // An outcome starts as a failure and is replaced if there is a result. With results[i]
            // None and errors[i] empty it stays "not run"; with both a result and an error text,
            // the result wins.
            CellOutcome o{*cell, Fail(errors[i].empty() ? "not run" : errors[i])};
            if (results[i]) {
              auto r = CellResultFromJson(ParseJson(*results[i], "cell result"));
              if (!r) throw py::value_error("cell result" + r.Error());
              o.result = std::move(r).Value();
            }
            outcomes.push_back(std::move(o));
          }
          return GridToJson(grid, outcomes, std::string("kelvaron ") + KELVARON_VERSION).dump(2);
        },
        "The grid's JSON document, as `kelvaron evaluate --json` writes it, from each cell's "
        "result (or the error it failed with)");
}

}  // namespace kelvaron::python
