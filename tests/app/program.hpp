#pragma once
// Running the kelvaron program from tests, and asset roots made for them.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvaron::testing {

struct Outcome {
  int exitCode;
  std::string output;  // stdout and stderr together
};

// Runs a shell command; its standard output and exit code.
inline Outcome RunShell(const std::string& command) {
  Outcome o{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return o;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) o.output += buffer.data();
  int status = pclose(pipe);
  o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// Runs the program with the arguments (and environment assignments in front, "NAME=value ").
inline Outcome RunProgram(const std::string& arguments, const std::string& environment = {}) {
  return RunShell(environment + std::string(KELVARON_APP) + " " + arguments + " 2>&1");
}

// What the program prints on its standard output alone (its results); the log is dropped.
inline Outcome RunProgramStdout(const std::string& arguments, const std::string& environment = {}) {
  return RunShell(environment + std::string(KELVARON_APP) + " " + arguments + " 2>/dev/null");
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder for one test, removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name)
      : _path(std::filesystem::temp_directory_path() /
              ("kelvaron_" + name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
  }
  ~ScratchDir() { std::filesystem::remove_all(_path); }
  const std::filesystem::path& Path() const { return _path; }

 private:
  std::filesystem::path _path;
};

// An asset root that is the shipped one ($KELVARON_ASSETS) except for its demo scenes, which
// the test writes into Demos().
class DemoAssets {
 public:
  explicit DemoAssets(const std::filesystem::path& root) : _root(root) {
    namespace fs = std::filesystem;
    const fs::path shipped = Shipped();
    for (const auto& entry : fs::directory_iterator(shipped))
      if (entry.path().filename() != "scenes")
        fs::create_directory_symlink(entry.path(), _root / entry.path().filename());
    fs::create_directories(Demos());
    for (const char* scene : {"base.json", "ar_session.json"})
      fs::create_symlink(shipped / "scenes" / scene, _root / "scenes" / scene);
  }
  static std::filesystem::path Shipped() {
    const char* env = std::getenv("KELVARON_ASSETS");
    return env ? std::filesystem::path(env) : std::filesystem::path("assets");
  }
  std::filesystem::path Demos() const { return _root / "scenes" / "demos"; }
  void Write(const std::string& file, const std::string& text) const {
    std::ofstream(Demos() / file) << text;
  }
  std::string Environment() const { return "KELVARON_ASSETS=" + _root.string() + " "; }

 private:
  std::filesystem::path _root;
};

}  // namespace kelvaron::testing
