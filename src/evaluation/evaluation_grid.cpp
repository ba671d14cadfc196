/*
 * Expands a grid into cells, runs them one after another in this process or several at a time in
 * child processes, and sums up the outcomes. A child gets its cell as a JSON argument and answers
 * with the result's JSON on stdout; a poll loop collects both of its streams until they end, and
 * only then is it reaped and its answer parsed. Outcomes keep the order of the cells however the
 * children finish. Tables and the JSON document are built from those outcomes, with failed cells
 * kept beside the judged ones.
 */
#include "evaluation/evaluation_grid.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include "evaluation/frame_judge.hpp"

extern char** environ;

namespace kelvaron::evaluation {
namespace {

// A running child: its pid and the read ends of its stdout and stderr.
struct Child {
  // The cell's position in the grid's list, which tells where its outcome belongs when children
  // end out of order.
  std::size_t index = 0;
  pid_t pid = -1;
  // -1 marks a stream that has ended; the child is finished once both are.
  int out = -1, err = -1;
  std::string stdoutText, stderrText;
};

// Starts `command` with the cell's JSON and then `after` as its last arguments, its stdout and
// stderr each on a pipe of its own. On success the caller owns both read ends and must reap the
// pid.
Result<Child> Spawn(const std::vector<std::string>& command, const std::string& cellJson,
                    const std::vector<std::string>& after, std::size_t index) {
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps these ends out of every other child. A sibling that inherited a write end
  // would hold the pipe open and delay its end of stream; the dup2 copies made for the child
  // itself do not carry the flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return Fail(std::string("pipe: ") + std::strerror(errno));
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return Fail(std::string("pipe: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  std::vector<std::string> args = command;
  args.push_back(cellJson);
  args.insert(args.end(), after.begin(), after.end());
  std::vector<char*> argv;
  // argv points into the strings of `args`, so `args` must not change from here until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Child child;
  child.index = index;
  // The first word must be a path, as posix_spawn does not search PATH. It returns the error
  // number instead of setting errno, hence strerror(spawned) below.
  const int spawned = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to let go of its write ends: while one stays open, read never reports the end
  // of the stream and the child never counts as finished.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return Fail("cannot start " + command.front() + ": " + std::strerror(spawned));
  }
  child.out = outPipe[0];
  child.err = errPipe[0];
  return child;
}

// Reads what is there; false at the end of the stream (the descriptor is closed then).
bool Drain(int& fd, std::string& into) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, std::size_t(n));
    return true;
  }
  // An interrupted or empty read is no end of stream; the next poll brings the descriptor back.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  close(fd);
  fd = -1;
  return false;
}

// Trailing line breaks go first, so "a\nb\n" gives "b" and not an empty line.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  const std::size_t at = t.find_last_of('\n');
  return at == std::string::npos ? t : t.substr(at + 1);
}

// Call it once per child, after both streams have ended: it waits for the exit and reaps the
// process. The exit status is checked before stdout is parsed, so a crashed child is reported by
// its status and last line of stderr rather than as broken JSON.
Result<CellResult> Finish(Child& child) {
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string how = WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status))
                                              : "was killed by signal " + std::to_string(WTERMSIG(status));
    const std::string said = LastLine(child.stderrText);
    return Fail("the cell's process " + how + (said.empty() ? "" : ": " + said));
  }
  auto json = json::Parse<Json>(child.stdoutText, "the cell's output");
  if (!json) return Fail(json.Error());
  return CellResultFromJson(*json);
}

// Whether a cell takes the demo's tile: it runs the grid's first seed.
bool TakesTile(const EvaluationGrid& grid, const EvaluationCell& cell) {
  // One seed is enough for a picture, so the other seeds of the same world, sensor and demo skip
  // the cost of the tile.
  return !grid.seeds.empty() && cell.seed == grid.seeds.front();
}

void RunInChildren(const EvaluationGrid& grid, const std::vector<EvaluationCell>& cells, const GridOptions& options,
                   std::vector<CellOutcome>& outcomes) {
  // hardware_concurrency may return 0 when the count is unknown; at least one job is needed for
  // the loop to get anywhere.
  const int jobs = options.jobs > 0 ? options.jobs
                                    : std::max(1, int(std::thread::hardware_concurrency()));
  std::size_t next = 0, done = 0;
  std::vector<Child> running;
  auto report = [&](std::size_t i) {
    ++done;
    if (options.onCell) options.onCell(done, cells.size(), outcomes[i]);
  };
  while (next < cells.size() || !running.empty()) {
    while (next < cells.size() && int(running.size()) < jobs) {
      const std::size_t i = next++;
      const std::vector<std::string> none;
      auto child = Spawn(options.childCommand, CellToJson(cells[i]).dump(),
                         TakesTile(grid, cells[i]) ? options.tileArguments : none, i);
      if (child) {
        running.push_back(std::move(child).Value());
      } else {
        // A child that does not start is reported at once and takes no slot, so the inner loop
        // goes on to the next cell.
        outcomes[i].result = Fail(child.Error());
        report(i);
      }
    }
    // The list is rebuilt on every pass, because streams close and children come and go between
    // polls. Both streams of a child are watched together: one that filled its stderr pipe while
    // only stdout was read would block.
    std::vector<pollfd> fds;
    for (const Child& c : running) {
      if (c.out >= 0) fds.push_back({c.out, POLLIN, 0});
      if (c.err >= 0) fds.push_back({c.err, POLLIN, 0});
    }
    // With no descriptors and a timeout of -1 poll would wait for ever, so it is skipped when the
    // last cells all failed to start.
    if (!fds.empty() && poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    for (auto it = running.begin(); it != running.end();) {
      for (const pollfd& p : fds) {
        // A hang-up can arrive without POLLIN, and it still has to reach Drain, which sees the end
        // of the stream and closes the descriptor.
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (p.fd == it->out && it->out >= 0) Drain(it->out, it->stdoutText);
        else if (p.fd == it->err && it->err >= 0) Drain(it->err, it->stderrText);
      }
      if (it->out < 0 && it->err < 0) {
        outcomes[it->index].result = Finish(*it);
        report(it->index);
        it = running.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace

// The demo varies fastest, then the seed, the sensor and the world: 2 worlds, 1 sensor, 3 seeds
// and 4 demos give 24 cells, the first 4 differing only in demo. No demos means every judged one;
// an empty list of worlds, sensors or seeds gives no cells.
std::vector<EvaluationCell> Cells(const EvaluationGrid& grid) {
  std::vector<std::string> demos = grid.demos;
  if (demos.empty())
    for (const JudgeEntry& e : Judges()) demos.push_back(e.demo);
  std::vector<EvaluationCell> cells;
  for (const std::string& world : grid.worlds)
    for (const std::string& sensor : grid.sensors)
      for (std::uint32_t seed : grid.seeds)
        for (const std::string& demo : demos) cells.push_back({world, sensor, seed, demo, grid.frames});
  return cells;
}

std::vector<CellOutcome> RunGrid(const EvaluationGrid& grid, const GridOptions& options) {
  const std::vector<EvaluationCell> cells = Cells(grid);
  std::vector<CellOutcome> outcomes;
  // Each cell starts out as a failure, so one that is never reached still has an outcome with a
  // reason.
  for (const EvaluationCell& c : cells) outcomes.push_back({c, Fail("not run")});
  if (!options.childCommand.empty()) {
    RunInChildren(grid, cells, options, outcomes);
    return outcomes;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    CellOptions cell = options.cell;
    if (!TakesTile(grid, cells[i])) cell.tile = nullptr;
    outcomes[i].result = RunCell(cells[i], cell);
    if (options.onCell) options.onCell(i + 1, cells.size(), outcomes[i]);
  }
  return outcomes;
}

const DemoTable::Entry* DemoTable::At(const std::string& score, const std::string& column) const {
  const auto it = entries.find({score, column});
  return it == entries.end() ? nullptr : &it->second;
}

// The tables point into `outcomes` (failed cells, first results, worst scores), so the vector must
// outlive them and must not be changed meanwhile. Tables, columns and scores keep the order in
// which they first turn up.
std::vector<DemoTable> DemoTables(const std::vector<CellOutcome>& outcomes) {
  std::vector<DemoTable> tables;
  auto add = [](std::vector<std::string>& to, const std::string& what) {
    if (std::find(to.begin(), to.end(), what) == to.end()) to.push_back(what);
  };
  for (const CellOutcome& o : outcomes) {
    auto table = std::find_if(tables.begin(), tables.end(), [&](const DemoTable& t) { return t.demo == o.cell.demo; });
    if (table == tables.end()) {
      tables.push_back({});
      tables.back().demo = o.cell.demo;
      // push_back may have moved the tables, so the iterator is taken afresh.
      table = tables.end() - 1;
    }
    const std::string column = o.cell.world + "/" + o.cell.sensor;
    add(table->columns, column);
    if (!o.result) {
      table->failedCells.push_back(&o);
      continue;
    }
    // emplace leaves an existing entry alone, so a column keeps the first of its cells that gave a
    // result.
    table->firstSeed.emplace(column, &*o.result);
    for (const Score& s : o.result->scores) {
      add(table->scores, s.name);
      DemoTable::Entry& e = table->entries[{s.name, column}];
      e.failed = e.failed || !s.pass;
      // Worst depends on the bound: the smallest value for at least, otherwise the largest. Seeds
      // scoring 0.9 and 0.8 under an at-least bound leave 0.8; on a tie the earlier one stays.
      if (!e.worst || (s.kind == Bound::Kind::AtLeast ? s.value < e.worst->value : s.value > e.worst->value))
        e.worst = &s;
    }
  }
  return tables;
}

// Empty parts are dropped, so "a,,b," gives a and b.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) parts.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

Result<std::vector<std::uint32_t>> ParseSeeds(const std::string& text) {
  auto number = [](const std::string& s, std::uint32_t& out) {
    // The whole text must be used up: from_chars alone would accept "7x" as 7. It also refuses a
    // minus sign and values beyond 32 bits.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
  };
  std::vector<std::uint32_t> seeds;
  for (const std::string& part : SplitList(text)) {
    const std::size_t dash = part.find('-');
    std::uint32_t from = 0, to = 0;
    if (dash == std::string::npos ? !number(part, from)
                                  : !number(part.substr(0, dash), from) ||
                                        !number(part.substr(dash + 1), to))
      return Fail("seeds are numbers or ranges like 1-10, got \"" + part + "\"");
    if (dash == std::string::npos) to = from;
    // The order is tested first because the unsigned difference would wrap for a range like 3-1. A
    // difference of 9999 is the largest allowed: 1-10000 passes, 0-10000 does not.
    if (to < from || to - from >= 10000)
      return Fail("a range of seeds runs upwards over at most 10000 seeds, got \"" + part + "\"");
    for (std::uint32_t s = from; s <= to; ++s) seeds.push_back(s);
  }
  if (seeds.empty()) return Fail("no seeds in \"" + text + "\"");
  return seeds;
}

OrderedJson GridToJson(const EvaluationGrid& grid, const std::vector<CellOutcome>& outcomes,
                       const std::string& build) {
  OrderedJson doc;
  doc["build"] = build;
  doc["grid"] = {{"worlds", grid.worlds}, {"sensors", grid.sensors}, {"seeds", grid.seeds},
                 {"demos", OrderedJson::array()}, {"frames", grid.frames}};
  // Taken from the outcomes, since grid.demos may be empty to mean all of them.
  std::vector<std::string> demos;
  for (const CellOutcome& o : outcomes)
    if (std::find(demos.begin(), demos.end(), o.cell.demo) == demos.end()) demos.push_back(o.cell.demo);
  doc["grid"]["demos"] = demos;
  // The files the numbers come from, once each.
  std::map<std::string, std::string> worlds, sensors;
  OrderedJson cells = OrderedJson::array();
  bool pass = true;
  for (const CellOutcome& o : outcomes) {
    if (!o.result) {
      OrderedJson failed = CellToJson(o.cell);
      failed["error"] = o.result.Error();
      cells.push_back(failed);
      pass = false;
      continue;
    }
    const CellResult& r = *o.result;
    // Keyed by path, so cells sharing a world or sensor list its file once, and the files come out
    // sorted by path. Failed cells add none.
    worlds[r.worldFile.path] = r.worldFile.hash;
    sensors[r.sensorFile.path] = r.sensorFile.hash;
    pass = pass && r.Pass();
    OrderedJson cell = CellResultToJson(r);
    // Wall time and pictures stay out: the document is the same on every run of the grid, and
    // small.
    cell.erase("seconds");
    cell.erase("pictures");
    cells.push_back(cell);
  }
  OrderedJson files = OrderedJson::array();
  for (const auto& [path, hash] : worlds) files.push_back({{"kind", "world"}, {"path", path}, {"hash", hash}});
  for (const auto& [path, hash] : sensors) files.push_back({{"kind", "sensor"}, {"path", path}, {"hash", hash}});
  doc["files"] = files;
  doc["pass"] = pass;
  doc["cells"] = cells;
  return doc;
}

}  // namespace kelvaron::evaluation
