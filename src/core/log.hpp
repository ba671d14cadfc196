#pragma once
// The engine's log: debugging, information, warning and error messages, written to the terminal's
// standard error (standard output is left to what commands print as their results) and to any
// capture that tests install.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

// In rising order: the terminal prints the messages at or above its level.
enum class LogLevel { Debug, Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string message;
};

namespace Log {
void Debug(std::string_view message);
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);

// Lowest level printed on the terminal (default Info; captures see everything).
void SetTerminalLevel(LogLevel level);
// Whether the terminal prints messages of a level now; progress lines ask for Info.
bool Prints(LogLevel level);
void SetTerminalEnabled(bool enabled);

using Sink = std::function<void(const LogEntry&)>;
// Adds a sink that sees every message; returns an id for RemoveSink.
int AddSink(Sink sink);
void RemoveSink(int id);
}  // namespace Log

// Records every message logged while it lives; used by tests and by the tour's report.
class LogCapture {
 public:
  explicit LogCapture(bool silenceTerminal = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& Entries() const { return _entries; }
  std::vector<std::string> Messages(LogLevel level) const;
  int Count(LogLevel level) const;
  // How many messages contain the given text.
  int Count(std::string_view text) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  void Clear() { _entries.clear(); }

 private:
  std::vector<LogEntry> _entries;
  int _sinkId;
  bool _restoreTerminal;
};

}  // namespace kelvaron
