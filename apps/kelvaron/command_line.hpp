#pragma once
// The program's command line, parsed by CLI11. Each command adds itself to the program in its own
// file (AddXCommand in commands.hpp): AddCommand with its name, description and action, then its
// options on the CLI::App returned, bound to an options struct that the action shares. The help
// and usage text come from those declarations alone; kinds of option that several commands take
// are in command_options.hpp.
//
// Every command takes -h/--help and the log flags -q/-v; the program takes --version. A group
// (such as `dataset`) takes no options of its own, so the first plain word after a group always
// names one of its commands: a word that names none is an unknown command, even before --help.
// An option that takes a value never takes an option word as it ("--out --help" lacks a value).
#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelvaron::app {

// Runs a command once its options are parsed into the variables it bound; the exit code.
using CommandAction = std::function<int()>;

class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  CLI::App& Program() { return _program; }
  // Adds a command below PARENT (the program or a group); ACTION runs when it is the one given.
  CLI::App& AddCommand(CLI::App& parent, const std::string& name, const std::string& description,
                       CommandAction action);
  // Adds a group: a command whose own commands do the work (one of them must be given).
  CLI::App& AddGroup(CLI::App& parent, const std::string& name, const std::string& description);

  // Parses ARGS (without the program's name), sets the log level (KELVARON_LOG, then -q/-v)
  // and runs the command given. The exit code: the command's, 0 for help and the version, 2 for a
  // bad command line (the error on stderr, with the command's usage line).
  int Run(std::vector<std::string> args);

 private:
  // The commands that ARGS name, outermost first; sets `unknown` to a plain word where a group
  // expects one of its commands.
  std::vector<CLI::App*> NamedCommands(const std::vector<std::string>& args, std::string& unknown);
  int UsageError(const std::vector<CLI::App*>& commands, const std::string& error);
  void SetLogLevel() const;

  CLI::App _program;
  std::map<const CLI::App*, CommandAction> _actions;
  int _quiet = 0;
  int _verbose = 0;
};

}  // namespace kelvaron::app
