#pragma once
// The program's commands: each adds itself, with its options and the action that runs it, to the
// command line.
namespace kelvaron::app {

class CommandLine;

void AddRunCommand(CommandLine& commandLine);
void AddTourCommand(CommandLine& commandLine);
void AddWorldsCommand(CommandLine& commandLine);
void AddDatasetCommand(CommandLine& commandLine);
void AddSensorsCommand(CommandLine& commandLine);
void AddEvaluateCommand(CommandLine& commandLine);

}  // namespace kelvaron::app
