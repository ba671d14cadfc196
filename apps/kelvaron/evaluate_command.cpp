// kelvaron evaluate: every demo's ground-truth judge over a grid of worlds, sensor profiles and
// seeds, run in child processes of this program (one cell each), with a table per demo, one JSON
// document and an HTML report.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "backends/vimbra/sensor_profile_loader.hpp"
#include "backends/vimbra/world_loader.hpp"
#include "command_line.hpp"
#include "command_options.hpp"
#include "commands.hpp"
#include "core/file_read.hpp"
#include "demo_tile.hpp"
#include "evaluation/evaluation_grid.hpp"
#include "evaluation/frame_judge.hpp"
#include "report_page.hpp"

namespace kelvaron::app {
namespace {

using namespace kelvaron::evaluation;

// Filled by the command's options. A non-empty `cell` selects the child's role in Evaluate, where
// the grid and output fields are not used.
struct EvaluateOptions {
  EvaluationGrid grid;
  int jobs = 0;
  std::string json;  // file, "-" for standard output
  std::string out;   // folder for report.html and evaluation.json
  std::string cell;  // a single cell's JSON: run it here and print its result
  bool pictures = false;  // with --cell: make its pictures too
  bool tile = false;      // with --cell and --pictures: the demo's contact-sheet tile too
};

// Accepts a path to a file, or a bare name: "room" is looked up as worlds/room.json below the
// asset root.
bool WorldExists(const std::string& world) {
  return IsRegularFile(world) || IsRegularFile(vimbra::AssetRoot() / "worlds" / (world + ".json"));
}

// What the options cannot check one by one: the worlds, profiles and demos exist, the seeds parse.
void CheckGrid(EvaluateOptions& o, const std::string& seeds) {
  // A bad value is thrown as a CLI::ValidationError carrying the option's name, so it is reported
  // like a parsing error and no cell is started.
  auto parsed = ParseSeeds(seeds);
  if (!parsed) throw CLI::ValidationError("--seeds", parsed.Error());
  o.grid.seeds = *parsed;
  // Blank entries go first, so a list of nothing but blanks is caught by the empty checks below.
  // An empty demo list passes, as it stands for every judged demo.
  std::erase(o.grid.worlds, std::string());
  std::erase(o.grid.sensors, std::string());
  std::erase(o.grid.demos, std::string());
  if (o.grid.worlds.empty()) throw CLI::ValidationError("--worlds", "names at least one world");
  if (o.grid.sensors.empty()) throw CLI::ValidationError("--sensors", "names at least one profile");
  for (const std::string& w : o.grid.worlds)
    if (!WorldExists(w))
      throw CLI::ValidationError("--worlds", "no world \"" + w + "\" (see kelvaron worlds)");
  // The profile is really loaded here, not just looked for, so a broken one is reported once with
  // the loader's own message instead of by each child.
  for (const std::string& s : o.grid.sensors)
    if (auto p = vimbra::LoadSensorProfile(s); !p) throw CLI::ValidationError("--sensors", p.Error());
  for (const std::string& d : o.grid.demos)
    if (!FindJudge(d)) {
      std::string names;
      for (const JudgeEntry& e : Judges()) names += (names.empty() ? "" : ", ") + e.demo;
      throw CLI::ValidationError("--demos", "no judge for \"" + d + "\"; the judged demos are " + names);
    }
}

// One cell in this process, its result on standard output (for the parent's grid).
int RunOneCell(const std::string& text, bool pictures, bool tile) {
  // Standard output carries only the result's JSON; messages go to standard error so that they
  // cannot mix with it. The exit code is 2 when the cell's text cannot be read, 1 when the cell
  // cannot run, and 0 once there is a result, even if a bound failed in it: the verdict travels
  // inside the JSON.
  auto json = json::Parse<Json>(text, "--cell");
  if (!json) {
    std::fprintf(stderr, "kelvaron evaluate: %s\n", json.Error().c_str());
    return 2;
  }
  auto cell = CellFromJson(*json);
  if (!cell) {
    std::fprintf(stderr, "kelvaron evaluate: --cell%s\n", cell.Error().c_str());
    return 2;
  }
  CellOptions options;
  options.pictures = pictures;
  if (tile) options.tile = DemoTilePng;
  auto result = RunCell(*cell, options);
  if (!result) {
    std::fprintf(stderr, "kelvaron evaluate: %s\n", result.Error().c_str());
    return 1;
  }
  std::cout << CellResultToJson(*result).dump() << "\n";
  return 0;
}

std::string ValueText(const Score& s) {
  char text[64];
  if (!std::isfinite(s.value)) return "-";
  // The "count" format has no place for the unit, and printf ignores the surplus argument. 12.34
  // in mm gives "12.3 mm", and a count of 7 gives "7".
  std::snprintf(text, sizeof text, s.unit == "count" ? "%.0f" : "%.1f %s", s.value, s.unit.c_str());
  return text;
}

// Per demo: one row per score, one column per world and profile (the worst seed's value), a
// mark where a bound failed.
void PrintTables(const std::vector<CellOutcome>& outcomes, std::FILE* out) {
  for (const DemoTable& t : DemoTables(outcomes)) {
    const JudgeEntry* judge = FindJudge(t.demo);
    std::fprintf(out, "\n%s: %s (%s)\n", t.demo.c_str(), judge ? judge->judge.c_str() : "",
                judge ? judge->measures.c_str() : "");
    std::fprintf(out, "  %-52s", "score");
    for (const std::string& c : t.columns) std::fprintf(out, " %20s", c.c_str());
    std::fprintf(out, "\n");
    for (const std::string& name : t.scores) {
      std::fprintf(out, "  %-52s", name.c_str());
      for (const std::string& c : t.columns) {
        const DemoTable::Entry* e = t.At(name, c);
        // A dash stands for a score this column has no entry for; ValueText gives the same dash
        // for a value that is not finite.
        const std::string text = e ? ValueText(*e->worst) + (e->failed ? " FAIL" : "    ") : "-";
        std::fprintf(out, " %20s", text.c_str());
      }
      std::fprintf(out, "\n");
    }
    // Cells without a result have no score to show, so their errors are listed below the table.
    for (const CellOutcome* o : t.failedCells)
      std::fprintf(out, "  %s/%s seed %u: %s\n", o->cell.world.c_str(), o->cell.sensor.c_str(), o->cell.seed,
                  o->result.Error().c_str());
  }
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // Closing before the test flushes the buffer, so a full disk is noticed here too and not only a
  // file that would not open.
  out.close();
  if (!out) std::fprintf(stderr, "kelvaron evaluate: cannot write %s\n", path.c_str());
  return bool(out);
}

// Plays both roles: with `cell` set it runs that one cell and returns; otherwise it is the parent
// that starts such children and gathers their results.
int Evaluate(const EvaluateOptions& o) {
  if (!o.cell.empty()) return RunOneCell(o.cell, o.pictures, o.tile);

  const std::size_t total = Cells(o.grid).size();
  // The number of demos is worked out from the total because the grid's own list may be empty,
  // meaning all. With 2 worlds, 1 profile, 3 seeds and 24 cells it is 24 / 6 = 4. The lower limit
  // of 1 keeps the divisor from being zero.
  std::fprintf(stderr, "evaluate: %zu cells (%zu worlds x %zu sensor profiles x %zu seeds x %zu demos), %d frames each\n",
               total, o.grid.worlds.size(), o.grid.sensors.size(), o.grid.seeds.size(),
               total / std::max<std::size_t>(1, o.grid.worlds.size() * o.grid.sensors.size() * o.grid.seeds.size()),
               o.grid.frames);
  GridOptions run;
  run.jobs = o.jobs;
  // The children run this very executable, found through Linux's /proc, so parent and child agree
  // on the cell's JSON whatever the search path holds.
  run.childCommand = {std::filesystem::read_symlink("/proc/self/exe").string(), "evaluate"};
  // The report shows each cell's pictures, and each demo's own tile (once per world and profile).
  if (!o.out.empty()) {
    run.childCommand.push_back("--pictures");
    run.tileArguments = {"--tile"};
  }
  // The option needs a cell's JSON as its value, which is not in this list, so it goes last,
  // behind the flags, and leaves the place after it free.
  run.childCommand.push_back("--cell");
  const auto started = std::chrono::steady_clock::now();
  run.onCell = [&](std::size_t done, std::size_t all, const CellOutcome& cell) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The average time per finished cell times the cells still to come: 10 of 40 cells in 30 s
    // leaves 3 s x 30 = 90 s. Cells running side by side are covered, since wall time is divided
    // by finished cells.
    const double left = elapsed / double(done) * double(all - done);
    std::fprintf(stderr, "evaluate: %zu/%zu cells, about %.0f s left (%s %s seed %u %s%s)\n", done,
                 all, left, cell.cell.world.c_str(), cell.cell.sensor.c_str(), cell.cell.seed,
                 cell.cell.demo.c_str(),
                 !cell.result ? ": failed" : cell.result->Pass() ? "" : ": a bound failed");
  };
  const std::vector<CellOutcome> outcomes = RunGrid(o.grid, run);
  // With the document on standard output, the tables go to standard error.
  std::FILE* tables = o.json == "-" ? stderr : stdout;
  PrintTables(outcomes, tables);

  const std::string build = std::string("kelvaron ") + KELVARON_VERSION;
  // One document serves both --json and --out, so the two outputs of a run hold the same content.
  const OrderedJson doc = GridToJson(o.grid, outcomes, build);
  bool written = true;
  if (o.json == "-")
    std::cout << doc.dump(2) << "\n";
  else if (!o.json.empty())
    written = WriteFile(o.json, doc.dump(2) + "\n");
  if (!o.out.empty()) {
    // The error code keeps create_directories from throwing; a folder that could not be made shows
    // up as a failed WriteFile just below.
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    const std::filesystem::path dir = o.out;
    // `written` stands last so that an earlier failure to write the --json file does not stop
    // these two from being tried, yet still counts in the result.
    written = WriteFile(dir / "evaluation.json", doc.dump(2) + "\n") &&
              WriteFile(dir / "report.html", EvaluationReportHtml(o.grid, outcomes, build)) && written;
    if (written) std::fprintf(tables, "\n  report: %s\n", (dir / "report.html").c_str());
  }
  // A document without "pass" counts as failed.
  const bool pass = doc.value("pass", false);
  std::fprintf(tables, "\n%s\n", pass ? "every bound holds" : "a bound failed or a cell could not run");
  return pass && written ? 0 : 1;
}

}  // namespace

void AddEvaluateCommand(CommandLine& commandLine) {
  // Shared pointers, because the parser keeps references to these fields and fills them after this
  // function has returned. The lambdas below hold copies that keep both objects alive until then.
  auto o = std::make_shared<EvaluateOptions>();
  auto seeds = std::make_shared<std::string>("1");
  CLI::App& command = commandLine.AddCommand(
      commandLine.Program(), "evaluate",
      "score every demo against the simulated world's ground truth over a grid",
      [o] { return Evaluate(*o); });
  command.add_option("--worlds,--world", o->grid.worlds, "simulated worlds by name or file (default: room)")
      ->option_text("A,B...")
      ->delimiter(',')
      ->capture_default_str();
  command.add_option("--sensors,--sensor", o->grid.sensors, "sensor profiles by name or file (default: phone)")
      ->option_text("S,T...")
      ->delimiter(',')
      ->capture_default_str();
  // Kept as one string, without a delimiter, because ranges need ParseSeeds; CheckGrid calls it
  // and stores the numbers in the grid.
  command.add_option("--seeds,--seed", *seeds, "seeds of the sensor noise: numbers and ranges (default: 1)")
      ->option_text("1-10,N...")
      ->capture_default_str();
  command.add_option("--demos", o->grid.demos, "judge only these demos (default: every judged demo)")
      ->option_text("NAME,NAME...")
      ->delimiter(',');
  command.add_option("--frames", o->grid.frames, "frames judged per cell, spread over the camera path")
      ->type_name("N")
      ->transform(WholeNumber(1, 100000))
      ->capture_default_str();
  command.add_option("--json", o->json, "write every score, the grid, the build and the files' versions")
      ->type_name("FILE|-")
      ->check(NotEmpty("a file"));
  command.add_option("--out", o->out, "write evaluation.json and report.html into this folder")
      ->type_name("DIR")
      ->check(NotEmpty("a folder"));
  command.add_option("--jobs", o->jobs, "cells run at once (0: one per core)")
      ->type_name("N")
      ->transform(WholeNumber(0, 1024))
      ->capture_default_str();
  // How the grid runs a cell in a child process; not for people.
  command.add_option("--cell", o->cell, "run one cell given as JSON and print its result")->group("");
  command.add_flag("--pictures", o->pictures, "with --cell: make the cell's pictures")->group("");
  command.add_flag("--tile", o->tile, "with --cell --pictures: make the demo's contact-sheet tile")->group("");
  command.footer(
      "One child process per cell (world x sensor profile x seed x demo). The exit code is 1 when a\n"
      "bound failed or a cell could not run.");
  // Runs once the options are parsed. A child given --cell skips the check, as it does not use the
  // grid options.
  command.callback([o, seeds] {
    if (o->cell.empty()) CheckGrid(*o, *seeds);
  });
}

}  // namespace kelvaron::app
