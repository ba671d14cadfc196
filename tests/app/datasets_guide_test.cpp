// The datasets guide's commands run as written: every `sh` block of docs/datasets.md, in order, in
// an empty folder, with the program and Debian's python3 on the PATH and each `python` block saved
// under the name its first line gives. What they write is then checked against the dataset.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "backends/vimbra/dataset_reader.hpp"
#include "core/image.hpp"
#include "program.hpp"

namespace kelvaron::testing {
namespace {

namespace fs = std::filesystem;

struct Guide {
  std::string shell;                            // the sh blocks, in order
  std::map<std::string, std::string> scripts;  // python blocks by file name
};

Guide ReadGuide(const fs::path& path) {
  Guide g;
  std::istringstream in(ReadText(path));
  std::string line, kind, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (inside && kind == "sh") g.shell += block;
      std::smatch name;
      if (inside && kind == "python" && std::regex_search(block, name, std::regex("^# ([\\w.-]+\\.py)")))
        g.scripts[name[1]] = block;
      inside = !inside;
      kind = inside ? line.substr(3) : "";
      block.clear();
      continue;
    }
    if (inside) block += line + "\n";
  }
  return g;
}

TEST(DatasetsGuide, ItsCommandsRunAsWritten) {
  if (std::system("/usr/bin/python3 -c 'import av, numpy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no PyAV (python3-av)";
  const Guide guide = ReadGuide("docs/datasets.md");
  ASSERT_NE(guide.shell.find("kelvaron dataset export"), std::string::npos);
  ASSERT_EQ(guide.scripts.count("read_depth.py"), 1u);
  ScratchDir dir("datasets_guide");
  fs::create_directories(dir.Path() / "bin");
  fs::create_symlink(fs::absolute(KELVARON_APP), dir.Path() / "bin" / "kelvaron");
  fs::create_symlink("/usr/bin/python3", dir.Path() / "bin" / "python3");
  for (const auto& [name, text] : guide.scripts) std::ofstream(dir.Path() / name) << text;
  std::ofstream(dir.Path() / "guide.sh") << "set -eu\n" << guide.shell;
  Outcome run = RunShell("cd " + dir.Path().string() + " && PATH=" + (dir.Path() / "bin").string() + ":$PATH sh -x guide.sh 2>&1");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const fs::path work = dir.Path();
  const auto info = nlohmann::json::parse(ReadText(work / "room.json"));
  EXPECT_EQ(info.at("frames"), 30);
  EXPECT_EQ(nlohmann::json::parse(ReadText(work / "header.json")).at("world"), "room");
  // ffmpeg's copy of the depth track is the dataset's depth, bit for bit.
  auto reader = vimbra::DatasetReader::Open((work / "room.mp4").string());
  ASSERT_TRUE(reader) << reader.Error();
  vimbra::DatasetFrame first;
  ASSERT_EQ((*reader)->Read(first), vimbra::DatasetReader::Next::Frame);
  auto copied = ReadPng16((work / "depth" / "0001.png").string());
  ASSERT_TRUE(copied) << copied.Error();
  EXPECT_EQ(copied->pixels, first.depth->millimetres);
  // The PyAV script read every frame.
  const std::string frames = ReadText(work / "frames.txt");
  EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 30) << frames;
  EXPECT_NE(frames.find("median depth"), std::string::npos);
  for (const char* made : {"room-tum/groundtruth.txt", "room-open3d/trajectory.log", "room-again.mp4", "dump/depth_0005.png",
                           "preview/depth_0005.png"})
    EXPECT_TRUE(fs::exists(work / made)) << made;
}

}  // namespace
}  // namespace kelvaron::testing
