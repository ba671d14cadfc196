/*
 * Turns the argument list into one command's action and an exit code, with CLI11 doing the
 * parsing. Commands and groups are first added to a tree of CLI::App nodes, and a command's action
 * is stored under its node's address. Run then looks up the command words itself, parses, sets the
 * log level from the counters the parse filled, and follows the parsed nodes down to the action to
 * call. Commands must be added before Run, because the check on option values is attached there to
 * the options that exist by then.
 */
#include "command_line.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/log.hpp"

namespace kelvaron::app {
namespace {

constexpr std::size_t kHelpWidth = 100;

// CLI11's layout, with lower-case labels and option descriptions wrapped to the help's width.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() {
    column_width(32);
    label("Usage", "usage");
    label("OPTIONS", "options");
    label("SUBCOMMAND", "command");
    label("REQUIRED", "(required)");
  }
  // The column width of 32 set above leaves 100 - 32 = 68 characters a line for the description.
  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrap(option->get_description(), kHelpWidth - get_column_width());
  }

 private:
  // Breaks TEXT at spaces so that no line is longer than WIDTH (a longer word stands alone).
  static std::string Wrap(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t line = 0;
    std::size_t start = 0;
    // Equality gives the empty word after a trailing separator its own pass; start then becomes
    // size + 1 and the loop ends. Empty text takes one pass and stays empty.
    while (start <= text.size()) {
      std::size_t end = text.find_first_of(" \n", start);
      if (end == std::string::npos) end = text.size();
      const std::size_t length = end - start;
      // The 1 is the joining space: at width 68 with 60 characters on the line, a word of 7 still
      // fits (60 + 1 + 7 = 68) and one of 8 goes to the next line.
      if (line > 0 && line + 1 + length > width) {
        out += '\n';
        line = 0;
      } else if (line > 0) {
        out += ' ';
        ++line;
      }
      out.append(text, start, length);
      line += length;
      // A line break in the text is kept, and resetting the count stops the next word from getting
      // a leading space.
      if (end < text.size() && text[end] == '\n') {
        out += '\n';
        line = 0;
      }
      start = end + 1;
    }
    return out;
  }
};

// KELVARON_LOG's level names; false for any other text.
bool ParseLevel(const std::string& name, LogLevel& level) {
  static const std::pair<const char*, LogLevel> kLevels[] = {{"debug", LogLevel::Debug},
                                                             {"info", LogLevel::Info},
                                                             {"warning", LogLevel::Warning},
                                                             {"error", LogLevel::Error}};
  for (const auto& [n, l] : kLevels)
    if (name == n) {
      // Written only on a match, so SetLogLevel keeps its preset Info when the name is unknown.
      level = l;
      return true;
    }
  return false;
}

// CLI11 gives an option the next argument as its value whatever it is; an option word there
// means the value was left out ("--out --help" is a missing folder, not a request for help).
CLI::Validator NotAnOption() {
  return CLI::Validator(
      [](std::string& value) {
        // A dash before a digit or a point may start a negative number, so "-3" and "-.5" pass, as
        // does a lone "-", while "-q" is refused. The cast is needed because isdigit is undefined
        // for negative char values.
        const bool option = value.size() > 1 && value[0] == '-' &&
                            !(std::isdigit(static_cast<unsigned char>(value[1])) || value[1] == '.');
        return option ? "needs a value before " + value : std::string();
      },
      "");
}

// Gives every option that takes a value, in COMMAND and below, the NotAnOption check.
void RefuseOptionsAsValues(CLI::App& command) {
  // Flags have a type size of 0 and take no following argument, so they are left alone.
  for (CLI::Option* option : command.get_options())
    if (option->get_type_size() != 0) option->check(NotAnOption());
  // With a filter CLI11 lists the declared subcommands; without one it lists only those a parse
  // has met.
  for (CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; }))
    RefuseOptionsAsValues(*sub);
}

// The program, its groups and its commands bind the same two counters, so -v works before or after
// a command's name.
void AddLogFlags(CLI::App& command, int& quiet, int& verbose) {
  command.add_flag("-q,--quiet", quiet, "print warnings and errors only (-qq: errors only)")
      ->group("Logging");
  command.add_flag("-v,--verbose", verbose, "print debugging messages too")->group("Logging");
}

}  // namespace

CommandLine::CommandLine() : _program("Kelvaron, a depth-effects lab for augmented reality", "kelvaron") {
  // Subcommands copy the formatter when they are created, so it has to be set before the first one
  // is added.
  _program.formatter(std::make_shared<HelpFormatter>());
  _program.set_help_flag("-h,--help", "show this help (kelvaron COMMAND --help: that command's)");
  _program.set_version_flag("--version", std::string("kelvaron ") + KELVARON_VERSION, "show the version");
  _program.require_subcommand(1);
  AddLogFlags(_program, _quiet, _verbose);
  _program.footer(
      "The log goes to stderr, results to stdout. KELVARON_LOG=debug|info|warning|error sets the\n"
      "log's level (-q and -v go from there). The assets are read from $KELVARON_ASSETS when set.\n"
      "Exit codes: 0 done, 1 failed, 2 a bad command line, 128+N stopped by signal N.");
}

CLI::App& CommandLine::AddCommand(CLI::App& parent, const std::string& name,
                                  const std::string& description, CommandAction action) {
  CLI::App& command = *parent.add_subcommand(name, description);
  // The footer is inherited from the parent too; clearing it keeps the program's notes out of the
  // command's help.
  command.footer("");
  command.set_help_flag("-h,--help", "show this help");
  AddLogFlags(command, _quiet, _verbose);
  // The parent owns the node, so its address stays valid as a key for Run's lookup.
  _actions[&command] = std::move(action);
  return command;
}

CLI::App& CommandLine::AddGroup(CLI::App& parent, const std::string& name,
                                const std::string& description) {
  CLI::App& group = *parent.add_subcommand(name, description);
  group.footer("\"" + group.get_name() + " COMMAND --help\" shows a command's options.");
  group.set_help_flag("-h,--help", "show this help");
  // A group has no entry in _actions; this makes CLI11 raise RequiredError when none of its
  // commands is given.
  group.require_subcommand(1);
  AddLogFlags(group, _quiet, _verbose);
  return group;
}

std::vector<CLI::App*> CommandLine::NamedCommands(const std::vector<std::string>& args,
                                                  std::string& unknown) {
  // The program is always in the chain, so callers can use back() without a check.
  std::vector<CLI::App*> chain{&_program};
  const auto all = [](CLI::App*) { return true; };
  for (const std::string& word : args) {
    const std::vector<CLI::App*> commands = chain.back()->get_subcommands(all);
    if (commands.empty()) break;           // a command with options of its own: CLI11 reads on
    if (word.rfind('-', 0) == 0) continue;  // a group's flag
    auto named = std::find_if(commands.begin(), commands.end(),
                              [&](CLI::App* c) { return c->get_name() == word; });
    if (named == commands.end()) {
      // The chain stops at the group that did not know the word, so the usage line shown is that
      // group's.
      unknown = word;
      break;
    }
    chain.push_back(*named);
  }
  return chain;
}

int CommandLine::UsageError(const std::vector<CLI::App*>& commands, const std::string& error) {
  std::string name;
  for (const CLI::App* c : commands) name += (name.empty() ? "" : " ") + c->get_name();
  const std::string usage = HelpFormatter().make_usage(commands.back(), name);
  std::fprintf(stderr, "%s: %s\n%s(\"%s --help\" says more)\n", name.c_str(), error.c_str(),
               usage.c_str(), name.c_str());
  return 2;
}

void CommandLine::SetLogLevel() const {
  LogLevel level = LogLevel::Info;
  if (const char* env = std::getenv("KELVARON_LOG"); env && *env && !ParseLevel(env, level))
    Log::Warning(std::string("KELVARON_LOG=") + env +
                 " is none of debug, info, warning, error; logging at info");
  // Counts on LogLevel rising in steps of one from Debug to Error: from info, -qq gives error, and
  // further -q flags are held there by the clamp.
  const int step = static_cast<int>(level) + _quiet - _verbose;
  Log::SetTerminalLevel(static_cast<LogLevel>(
      std::clamp(step, static_cast<int>(LogLevel::Debug), static_cast<int>(LogLevel::Error))));
}

int CommandLine::Run(std::vector<std::string> args) {
  if (args.empty()) {
    std::fputs(_program.help().c_str(), stderr);
    return 2;
  }
  // `kelvaron help [COMMAND...]` asks what `kelvaron [COMMAND...] --help` does.
  if (args.front() == "help") {
    // "help worlds" becomes "worlds --help", and "help" alone becomes "--help".
    args.erase(args.begin());
    args.push_back("--help");
  }
  std::string unknown;
  const std::vector<CLI::App*> commands = NamedCommands(args, unknown);
  if (!unknown.empty()) return UsageError(commands, "unknown command \"" + unknown + "\"");
  RefuseOptionsAsValues(_program);
  try {
    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    _program.parse(args);
  } catch (const CLI::CallForHelp&) {
    // CLI11 passes help() down to the subcommand it has parsed, so this prints that command's
    // help. This handler and the next two must stay above ParseError, their base class.
    std::fputs(_program.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return 0;
  } catch (const CLI::RequiredError& e) {
    // A group given without one of its commands: say which there are.
    std::string names;
    for (CLI::App* c : commands.back()->get_subcommands([](CLI::App*) { return true; }))
      names += (names.empty() ? "" : ", ") + c->get_name();
    // A command without subcommands leaves names empty; CLI11's own message then tells which
    // required option is absent.
    return UsageError(commands, names.empty() ? e.what() : "give one of the commands " + names);
  } catch (const CLI::ParseError& e) {
    return UsageError(commands, e.what());
  }
  // Has to follow the parse, which fills the -q and -v counters.
  SetLogLevel();
  // Without a filter get_subcommands gives the parsed ones, so this walks from the program to the
  // innermost command given.
  const CLI::App* chosen = &_program;
  while (!chosen->get_subcommands().empty()) chosen = chosen->get_subcommands().front();
  const auto action = _actions.find(chosen);
  if (action == _actions.end()) return UsageError(commands, "give a command");
  return action->second();
}

}  // namespace kelvaron::app
