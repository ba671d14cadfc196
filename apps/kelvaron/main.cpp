// kelvaron: the depth-effects lab's command-line program.
#include <string>
#include <vector>

#include "command_line.hpp"
#include "commands.hpp"

int main(int argc, char** argv) {
  using namespace kelvaron::app;
  CommandLine commandLine;
  AddRunCommand(commandLine);
  AddTourCommand(commandLine);
  AddWorldsCommand(commandLine);
  AddDatasetCommand(commandLine);
  AddSensorsCommand(commandLine);
  AddEvaluateCommand(commandLine);
  // The commands must be added before Run reads the arguments; argv + 1 leaves out the program's
  // own name, and Run's result becomes the exit code.
  return commandLine.Run(std::vector<std::string>(argv + 1, argv + argc));
}
