/*
 * Sends each log message to standard error and to the registered sinks, with one mutex-guarded
 * state shared by the whole process. The level functions all go through Write, which decides under
 * the lock whether to print and which sinks to call, then does both after releasing it. LogCapture
 * is built on the same sinks: it registers one that stores entries, and can mute the terminal
 * until it is destroyed.
 */
#include "core/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace kelvaron {
namespace {

// The log is process-wide by nature: every component writes to the one terminal.
struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Sink>> sinks;
  int nextId = 1;
  LogLevel terminalLevel = LogLevel::Info;
  bool terminalEnabled = true;
  // A count rather than a flag, so captures may overlap: with two silencing ones alive it is 2,
  // and printing resumes only when both are gone.
  int terminalMuted = 0;  // captures that silence the terminal while they live
};

LogState& State() {
  static LogState state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "[debug] ";
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
  }
  return "";
}

}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  // Sinks are copied and called without the lock, because the mutex is not recursive: a sink that
  // itself logs or adds a sink would otherwise deadlock.
  std::vector<Sink> sinks;
  bool print;
  {
    std::lock_guard lock(s.mutex);
    print = s.terminalEnabled && s.terminalMuted == 0 && level >= s.terminalLevel;
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
  }
  if (print) {
    // A string_view need not end in a null character, so the length is passed as the precision,
    // which printf takes as an int.
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
  }
  LogEntry entry{level, std::string(message)};
  for (auto& sink : sinks) sink(entry);
}

void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
void Info(std::string_view message) { Write(LogLevel::Info, message); }
void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Error(std::string_view message) { Write(LogLevel::Error, message); }

void SetTerminalLevel(LogLevel level) {
  std::lock_guard lock(State().mutex);
  State().terminalLevel = level;
}

bool Prints(LogLevel level) {
  std::lock_guard lock(State().mutex);
  const LogState& s = State();
  return s.terminalEnabled && s.terminalMuted == 0 && level >= s.terminalLevel;
}

void SetTerminalEnabled(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().terminalEnabled = enabled;
}

int AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void RemoveSink(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.sinks, [id](const auto& p) { return p.first == id; });
}

}  // namespace Log

LogCapture::LogCapture(bool silenceTerminal) : _restoreTerminal(silenceTerminal) {
  _sinkId = Log::AddSink([this](const LogEntry& e) { _entries.push_back(e); });
  // AddSink has released the mutex by now; it locks the mutex itself, so it cannot be called under
  // this guard.
  if (silenceTerminal) {
    std::lock_guard lock(State().mutex);
    ++State().terminalMuted;
  }
}

LogCapture::~LogCapture() {
  Log::RemoveSink(_sinkId);
  if (_restoreTerminal) {
    std::lock_guard lock(State().mutex);
    --State().terminalMuted;
  }
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& e : _entries)
    if (e.level == level) out.push_back(e.message);
  return out;
}

int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (const auto& e : _entries) n += e.level == level;
  return n;
}

int LogCapture::Count(std::string_view text) const {
  int n = 0;
  // Counts messages, not occurrences: "a a" adds 1 for "a". An empty text matches every entry.
  for (const auto& e : _entries) n += e.message.find(text) != std::string::npos;
  return n;
}

}  // namespace kelvaron
