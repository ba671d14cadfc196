/*
 * Checks how input scripts are read from text and from disk, without an engine or a player. A good
 * script must turn into a list of actions that remember their source lines; a bad one must return
 * an error saying where it is wrong. Most cases pass text straight to ParseInputScript, and the
 * later tests go through LoadInputScript to cover folders, missing files and the shipped scripts.
 * Errors are mostly matched by a fragment, so wording after the fragment may change freely.
 */
#include <gtest/gtest.h>

#include "backends/desktop/input_script.hpp"

#include <filesystem>

namespace kelvaron {
namespace {

TEST(InputScriptParse, ReadsEveryKindOfAction) {
  auto script = ParseInputScript(R"({
  // Comments are allowed.
  "screen": [1080, 2340],
  "events": [
    { "frame": 2, "touch": { "phase": "began", "position": [10, 20] } },
    { "frame": 3, "touch": [ { "finger": 0, "phase": "moved", "position": [30, 20] },
                             { "finger": 1, "phase": "began", "uv": [0.5, 0.25] } ] },
    { "frame": 4, "touch": { "finger": 1, "phase": "ended" } },
    { "time": 1.5, "tap": [100, 200], "finger": 2 },
    { "frame": 9, "drag": { "fromUv": [0.8, 0.9], "to": [10, 2000], "frames": 5 } },
    { "frame": 20, "press": "PlaceButton" },
    { "frame": 21, "slider": "Fog", "value": 0.25 },
    { "frame": 22, "toggle": "Occlusion", "on": false },
    { "frame": 23, "screenOrientation": "landscape-left" },
    { "frame": 24, "deviceOrientation": "LandscapeRight" },
    { "frame": 25, "capture": "after" },
    { "frame": 26, "key": "Escape" },
    { "frame": 27, "quit": true }
  ] })",
                                 "s.json");
  ASSERT_TRUE(script) << script.Error();
  ASSERT_EQ(script->actions.size(), 13u);
  EXPECT_EQ(*script->screenSize, Vec2i(1080, 2340));
  const auto& a = script->actions;
  EXPECT_EQ(a[0].line, 5);
  EXPECT_EQ(script->Where(a[5]), "s.json:11");
  // A single touch object and an array of touches both end up in the same list.
  EXPECT_EQ(a[1].touches.size(), 2u);
  EXPECT_TRUE(a[1].touches[1].uv);
  // An "ended" touch may omit its position, and the action records that none was given.
  EXPECT_FALSE(a[2].touches[0].hasPosition);
  EXPECT_EQ(a[3].kind, ScriptActionKind::Tap);
  EXPECT_EQ(a[3].touches[0].finger, 2);
  EXPECT_DOUBLE_EQ(*a[3].time, 1.5);
  EXPECT_EQ(a[4].frames, 5);
  // A drag keeps its start in touches[0] and its end in "to". Each has its own uv flag, so one
  // drag can mix a fraction of the screen with pixels.
  EXPECT_TRUE(a[4].touches[0].uv);
  EXPECT_FALSE(a[4].to.uv);
  EXPECT_EQ(a[6].value, 0.25f);
  EXPECT_FALSE(a[7].on);
  EXPECT_EQ(a[8].screenOrientation, ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(a[9].deviceOrientation, DeviceOrientation::LandscapeRight);
  // The capture's name is stored in the general "target" field.
  EXPECT_EQ(a[10].target, "after");
  EXPECT_EQ(a[11].kind, ScriptActionKind::Key);
  EXPECT_EQ(a[12].kind, ScriptActionKind::Quit);
}

// Each bad script names the line of the offending event and what is wrong with it.
TEST(InputScriptParse, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    // A fragment that must appear somewhere in the error, not the whole message.
    const char* expected;
  };
  const Case cases[] = {
      {"{\n \"events\": [\n  { \"frame\": 1, \"touch\": { \"phase\": \"began\" } }\n ] }",
       "s.json:3: needs \"position\" or \"uv\""},
      {"{\n \"events\": [\n  { \"frame\": 1 },\n  { \"frame\": 0, \"press\": \"B\" }\n ] }",
       "s.json:3: an event needs an action"},
      {"{ \"events\": [\n\n  { \"frame\": 0, \"press\": \"B\" } ] }", "s.json:3: \"frame\" needs"},
      {"{ \"events\": [\n  { \"time\": 1, \"frame\": 2, \"press\": \"B\" } ] }",
       "s.json:2: an event needs either a \"frame\" or a \"time\""},
      {"{ \"events\": [\n  { \"frame\": 1, \"press\": \"B\", \"tap\": [1, 2] } ] }",
       "s.json:2: one action per event"},
      {"{ \"events\": [\n  { \"frame\": 1, \"touch\": {\n \"phase\": \"wiggle\", \"position\": [1, "
       "1] } } ] }",
       "s.json:2: a touch needs a \"phase\""},
      {"{ \"events\": [\n  { \"frame\": 1, \"prss\": \"B\" } ] }",
       "s.json:2: an event needs an action"},
      {"{ \"events\": [\n  { \"frame\": 1, \"press\": \"B\", \"colour\": 1 } ] }",
       "s.json:2: unknown key \"colour\""},
      {"{ \"events\": [\n  { \"frame\": 1, \"slider\": \"S\" } ] }",
       "s.json:2: \"slider\" needs a number"},
      {"{ \"events\": [\n  { \"frame\": 1, \"screenOrientation\": \"sideways\" } ] }",
       "s.json:2: \"screenOrientation\" is"},
      {"{ \"events\": [\n  { \"frame\": 1, \"drag\": { \"from\": [0, 0], \"to\": [1, 1], "
       "\"frames\": 0 } } ] }",
       "s.json:2: \"frames\" needs"},
      {"{ \"events\": [\n  { \"frame\": 1, \"touch\": [\n { \"phase\": \"began\", \"position\": "
       "[1, 1] },\n"
       " { \"phase\": \"began\", \"position\": [2, 2] } ] } ] }",
       "s.json:2: finger 0 is listed twice"},
      {"{ \"events\": [\n  { \"frame\": 1, \"press\": \"B\" }\n  { \"frame\": 2 } ] }",
       "s.json:3:3: not valid JSON"},
      {"[]", "s.json:1: a script is an object"},
      // Hostile input: counts that overflow, numbers no float holds, nesting without end, and
      // capture names that would write outside the output folder.
      {"{ \"events\": [\n  { \"frame\": 1, \"drag\": { \"from\": [0, 0], \"to\": [1, 1], "
       "\"frames\": 2147483647 } } ] }",
       "s.json:2: \"frames\" needs a whole number from 1 to 1000000, got 2147483647"},
      {"{ \"events\": [\n  { \"frame\": 1, \"tap\": [0, 0], \"finger\": 4294967296 } ] }",
       "s.json:2: \"finger\" needs a whole number from 0 to 255"},
      {"{ \"events\": [\n  { \"frame\": 18446744073709551615, \"quit\": true } ] }",
       "s.json:2: \"frame\" needs a whole number from 1"},
      {"{ \"events\": [\n  { \"frame\": 1, \"tap\": [1e39, 0] } ] }",
       "s.json:2: \"tap\" needs two numbers"},
      {"{ \"events\": [\n  { \"frame\": 1, \"slider\": \"S\", \"value\": -1e39 } ] }",
       "s.json:2: \"slider\" needs a number"},
      {"{ \"screen\": [1e30, 1e30], \"events\": [] }", "s.json:1: \"screen\" needs a size"},
      {"{ \"events\": [\n  { \"frame\": 1, \"tap\": [1e400, 0] } ] }",
       "s.json: /events/0/tap/0: number out of range, got 1e400"},
      {"{ \"events\": [\n  { \"frame\": 1, \"capture\": \"/tmp/evil\" } ] }",
       "s.json:2: \"capture\" needs a plain file name (no folders), got \"/tmp/evil\""},
      {"{ \"events\": [\n  { \"frame\": 1, \"capture\": \"../up\" } ] }",
       "s.json:2: \"capture\" needs a plain file name"},
      {"{ \"events\": [\n  { \"frame\": 1, \"capture\": \"..\" } ] }",
       "s.json:2: \"capture\" needs a plain file name"},
  };
  // The text is printed when a case unexpectedly parses, since the cases have no names to tell
  // them apart.
  for (const Case& c : cases) {
    auto script = ParseInputScript(c.text, "s.json");
    ASSERT_FALSE(script) << c.text;
    EXPECT_NE(script.Error().find(c.expected), std::string::npos)
        << "got: " << script.Error() << "\nwanted: " << c.expected;
  }
  // 27500 nested arrays are far past the limit of 128, so reading must stop with an error instead
  // of recursing all the way down. The message gives a path into the document, not a line.
  const std::string deep = "{ \"events\": " + std::string(27500, '[') + std::string(27500, ']') + "}";
  auto script = ParseInputScript(deep, "s.json");
  ASSERT_FALSE(script);
  EXPECT_NE(script.Error().find("s.json: /events/0/0/0/"), std::string::npos) << script.Error();
  EXPECT_NE(script.Error().find("nested deeper than 128 levels"), std::string::npos);
}

TEST(InputScriptParse, AFolderIsNotAScript) {
  // The folder's name ends in .json, so it has to be refused for what it is on disk and not for
  // its extension.
  const auto dir = std::filesystem::temp_directory_path() / "kelvaron-script-folder.json";
  std::filesystem::create_directories(dir);
  auto script = LoadInputScript(dir.string());
  // Removed before the assertions, because a failing ASSERT returns from the test at once and
  // would leave the folder behind.
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(script);
  EXPECT_EQ(script.Error(), dir.string() + ": not a regular file");
}

TEST(InputScriptParse, MissingFilesAreNamed) {
  auto script = LoadInputScript("no-such-script.json", "/nowhere");
  ASSERT_FALSE(script);
  EXPECT_NE(script.Error().find("no-such-script.json"), std::string::npos);
}

}  // namespace
}  // namespace kelvaron

namespace kelvaron {
namespace {

TEST(InputScriptParse, ShippedScriptsAreValid) {
  int count = 0;
  // The iterator does not enter subfolders, so only scripts directly in this folder are checked.
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KELVARON_ASSET_DIR) / "scripts")) {
    if (entry.path().extension() != ".json") continue;
    auto script = LoadInputScript(entry.path().string());
    // EXPECT lets the loop carry on, so one run lists every script that does not parse.
    EXPECT_TRUE(script) << script.Error();
    ++count;
  }
  // Guards against passing without having checked anything, for example if the scripts were moved
  // elsewhere.
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace kelvaron
