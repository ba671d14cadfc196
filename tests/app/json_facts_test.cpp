// The commands that print facts print them as JSON on request, with the same facts as the text
// form, and only JSON on the standard output.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "program.hpp"

namespace kelvaron::testing {
namespace {

using nlohmann::json;

json ParseStdout(const std::string& arguments) {
  Outcome o = RunProgramStdout(arguments);
  EXPECT_EQ(o.exitCode, 0) << arguments << "\n" << o.output;
  try {
    return json::parse(o.output);
  } catch (const std::exception& e) {
    ADD_FAILURE() << arguments << ": not JSON (" << e.what() << "):\n" << o.output;
    return {};
  }
}

std::vector<std::string> FirstWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) words.push_back(line.substr(0, line.find(' ')));
  return words;
}

TEST(JsonFacts, WorldsAndSensorsListWhatTheTextListsAsJson) {
  for (const char* command : {"worlds", "sensors"}) {
    SCOPED_TRACE(command);
    const json list = ParseStdout(std::string(command) + " --json");
    ASSERT_TRUE(list.is_array());
    std::vector<std::string> names;
    for (const json& item : list) names.push_back(item.at("name").get<std::string>());
    EXPECT_EQ(names, FirstWords(RunProgramStdout(command).output));
    EXPECT_GE(names.size(), 2u);
  }
  for (const json& world : ParseStdout("worlds --json"))
    EXPECT_TRUE(std::filesystem::is_regular_file(world.at("file").get<std::string>())) << world;
  for (const json& sensor : ParseStdout("sensors --json"))
    EXPECT_EQ(sensor.at("description").get<std::string>().rfind(sensor.at("summary").get<std::string>(), 0), 0u) << sensor;
}

TEST(JsonFacts, DatasetInfoGivesEachImagesIntrinsicsAndTheTracks) {
  ScratchDir dir("json_info");
  const std::string file = (dir.Path() / "room.mp4").string();
  ASSERT_EQ(RunProgram("dataset record --world room --frames 4 --camera 320x240 --out " + file).exitCode, 0);
  const json info = ParseStdout("dataset info --json " + file);
  EXPECT_EQ(info.at("world"), "room");
  EXPECT_EQ(info.at("frames"), 4);
  EXPECT_EQ(info.at("posesTracked"), true);
  EXPECT_EQ(info.at("cameraImage").at("width"), 320);
  EXPECT_EQ(info.at("cameraImage").at("height"), 240);
  EXPECT_EQ(info.at("depthImage").at("width"), 160);
  // The camera image's focal length is its own, not the depth image's (a quarter of the pixels).
  EXPECT_NEAR(info.at("cameraImage").at("fx").get<double>() / info.at("depthImage").at("fx").get<double>(), 2.0, 0.02);
  ASSERT_EQ(info.at("tracks").size(), 5u);
  EXPECT_EQ(info.at("tracks")[0].at("name"), "camera");
  // The text form labels each set of intrinsics with its image's size.
  const std::string text = RunProgramStdout("dataset info " + file).output;
  for (const char* label : {"camera image 320 x 240, fx ", "depth image  160 x 120, fx "})
    EXPECT_NE(text.find(label), std::string::npos) << label << " in\n" << text;
}

}  // namespace
}  // namespace kelvaron::testing
