#pragma once
// The program's commands; each returns the process exit code.
#include <string>
#include <vector>

namespace kelvaron::app {

int RunCommand(const std::vector<std::string>& args, const char* usage);
int TourCommand(const std::vector<std::string>& args, const char* usage);
int DatasetCommand(const std::vector<std::string>& args, const char* usage);
int WorldsCommand(const std::vector<std::string>& args, const char* usage);
int SensorsCommand(const std::vector<std::string>& args, const char* usage);
int EvaluateCommand(const std::vector<std::string>& args, const char* usage);

}  // namespace kelvaron::app
