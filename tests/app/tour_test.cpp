// kelvaron tour end to end: every demo through the carousel, its outputs, and its report of a
// demo that fails. Small screens, a small camera image and few frames keep it cheap.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "core/image.hpp"
#include "program.hpp"
#include "report_page_check.hpp"

namespace kelvaron::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kCheap =
    " --screen 270x585 --camera 160x120 --frames-per-demo 3 --quick --fixed-dt 0.25 --headless";

// The scene names of the shipped demos, as their files give them.
std::set<std::string> ShippedDemoNames() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(DemoAssets::Shipped() / "scenes" / "demos"))
    if (entry.path().extension() == ".json")
      names.insert(Json::parse(ReadText(entry.path())).value("name", entry.path().stem().string()));
  return names;
}

const Json* DemoNamed(const Json& report, const std::string& name) {
  for (const Json& d : report["demos"])
    if (d["name"] == name) return &d;
  return nullptr;
}

TEST(Tour, VisitsEveryShippedDemoAndWritesVideoSheetAndReport) {
  ScratchDir out("tour");
  auto o = RunProgram("tour --out " + out.Path().string() + kCheap);
  ASSERT_EQ(o.exitCode, 0) << o.output;
  EXPECT_NE(o.output.find("Tour passed"), std::string::npos) << o.output;

  const Json report = Json::parse(ReadText(out.Path() / "report.json"));
  EXPECT_TRUE(report["ok"].get<bool>());
  EXPECT_EQ(report["sensor"], "phone") << "tours run on the phone's depth unless told otherwise";
  const std::set<std::string> names = ShippedDemoNames();
  ASSERT_FALSE(names.empty());
  ASSERT_EQ(report["demos"].size(), names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Json* d = DemoNamed(report, name);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE((*d)["loaded"].get<bool>());
    EXPECT_GE((*d)["frames"].get<int>(), 3);
    EXPECT_GT((*d)["visitFrames"].get<int>(), (*d)["frames"].get<int>());
    const double median = (*d)["frameTimeMs"]["median"], worst = (*d)["frameTimeMs"]["worst"];
    EXPECT_GT(median, 0);
    EXPECT_GE(worst, median);
    EXPECT_GT((*d)["cpuMsPerFrame"].get<double>(), 0.0);
    EXPECT_TRUE((*d)["errors"].empty()) << (*d)["errors"].dump();
    EXPECT_TRUE(fs::exists((*d)["captures"][0].get<std::string>()));
  }
  // The summary names every demo too.
  const std::string summary = ReadText(out.Path() / "report.txt");
  for (const Json& d : report["demos"])
    EXPECT_NE(summary.find(d["caption"].get<std::string>()), std::string::npos);

  // One 240-pixel tile per demo, at most four to a row, each labelled below.
  auto sheet = ReadPng8((out.Path() / "contact-sheet.png").string());
  ASSERT_TRUE(sheet) << sheet.Error();
  const int n = static_cast<int>(names.size()), columns = std::min(n, 4);
  EXPECT_EQ(sheet->width, 12 + columns * 252);
  EXPECT_GT(sheet->height, 480);
  const std::string video = ReadText(out.Path() / "tour.mp4");
  ASSERT_GT(video.size(), 1000u);
  EXPECT_EQ(video.substr(4, 4), "ftyp");
  // Every frame belongs to one demo's visit.
  int visited = 0;
  for (const Json& d : report["demos"]) visited += d["visitFrames"].get<int>();
  EXPECT_EQ(report["frames"].get<int>(), visited);
  // The page people open: every demo's section, tile and plot renders in a browser.
  if (fs::exists(kChromium))
    ExpectRendered(OpenInChromium(out.Path() / "report.html", out.Path()), n);
}

// The scanned desk is a world like the hand-made ones: demos that read its depth and build a
// collision mesh from it load and run there without a warning or an error, and the outputs carry
// the credit its licence asks for.
TEST(Tour, RunsOnTheScannedDesk) {
  ScratchDir out("tour-desk");
  auto o = RunProgram("tour --world desk-scan --demos occlusion,collider --out " +
                      out.Path().string() + kCheap);
  ASSERT_EQ(o.exitCode, 0) << o.output;
  const Json report = Json::parse(ReadText(out.Path() / "report.json"));
  EXPECT_EQ(report["world"], "desk-scan");
  const std::string credit = ReadText(out.Path() / "CREDITS.txt");
  EXPECT_NE(credit.find("Made from the world desk-scan."), std::string::npos) << credit;
  EXPECT_NE(credit.find("CC BY 4.0"), std::string::npos) << credit;
  ASSERT_EQ(report["demos"].size(), 2u);
  for (const Json& d : report["demos"]) {
    SCOPED_TRACE(d["name"].get<std::string>());
    EXPECT_TRUE(d["loaded"].get<bool>());
    EXPECT_TRUE(d["warnings"].empty()) << d["warnings"].dump();
    EXPECT_TRUE(d["errors"].empty()) << d["errors"].dump();
  }
}

// A copy of the demos folder with a scene that cannot load, and a demo whose tour section
// captures a frame (for the contact sheet) and presses a control that is not there, and one whose
// section names a capture it does not take for the sheet: all are reported, the tour goes on to
// the end, and the exit code says it failed.
TEST(Tour, ReportsADemoThatFailsToLoadAndExitsNonZero) {
  ScratchDir root("tour_assets"), out("tour_broken");
  DemoAssets assets(root.Path());
  assets.Write("occlusion.json", R"({"name": "Occlusion", "caption": "Plain",
      "tour": {"sheet": "shot",
               "events": [{"frame": 2, "capture": "shot"}, {"frame": 3, "press": "NoSuchButton"}]},
      "objects": [{"name": "Cube", "components": [{"type": "MeshFilter",
                   "settings": {"Primitive": "Cube"}}, {"type": "MeshRenderer"}]}]})");
  assets.Write("broken.json", R"({"name": "Broken", "objects": [{"name": "X",
      "components": [{"type": "NoSuchThing"}]}]})");
  assets.Write("later.json", R"({"name": "Later", "objects": [],
      "tour": {"sheet": "missing", "events": [{"frame": 1, "capture": "other"}]}})");
  auto o = RunProgram("tour --out " + out.Path().string() + kCheap, assets.Environment());
  EXPECT_EQ(o.exitCode, 1) << o.output;
  EXPECT_NE(o.output.find("Tour FAILED"), std::string::npos) << o.output;

  const Json report = Json::parse(ReadText(out.Path() / "report.json"));
  EXPECT_FALSE(report["ok"].get<bool>());
  ASSERT_EQ(report["demos"].size(), 3u) << o.output;
  const Json& plain = report["demos"][0];
  EXPECT_TRUE(plain["loaded"].get<bool>());
  ASSERT_EQ(plain["errors"].size(), 1u);
  EXPECT_NE(
      plain["errors"][0].get<std::string>().find("no active UI control named \"NoSuchButton\""),
      std::string::npos);
  EXPECT_NE(plain["controls"].get<std::string>().find("tour section"), std::string::npos);
  EXPECT_TRUE(fs::exists(out.Path() / "occlusion-shot.png"));
  EXPECT_EQ(fs::path(plain["sheet"].get<std::string>()).filename(), "occlusion-shot.png")
      << "the section chose its capture for the contact sheet";

  const Json& broken = report["demos"][1];
  EXPECT_EQ(broken["name"], "Broken");
  EXPECT_FALSE(broken["loaded"].get<bool>());
  EXPECT_NE(broken["failure"].get<std::string>().find("NoSuchThing"), std::string::npos);
  EXPECT_FALSE(broken["errors"].empty());
  // The demo after the broken one is still reached through the carousel; its section's sheet
  // names no capture of it, which is its error, and the sheet shows its last frame.
  const Json& later = report["demos"][2];
  EXPECT_TRUE(later["loaded"].get<bool>());
  ASSERT_EQ(later["errors"].size(), 1u) << later["errors"].dump();
  EXPECT_NE(later["errors"][0].get<std::string>().find("/tour/sheet"), std::string::npos);
  EXPECT_EQ(fs::path(later["sheet"].get<std::string>()).filename(), "later.png");
  EXPECT_NE(ReadText(out.Path() / "report.txt").find("Broken"), std::string::npos);
  EXPECT_TRUE(fs::exists(out.Path() / "contact-sheet.png"));
  EXPECT_TRUE(fs::exists(out.Path() / "tour.mp4"));
}

// --demos picks demos by carousel name or scene file name, in carousel order, and reaches each
// through the carousel past the ones left out; a name that is no demo ends the tour at once.
TEST(Tour, VisitsOnlyTheNamedDemos) {
  ScratchDir root("tour_some"), out("tour_some_out"), none("tour_none_out");
  DemoAssets assets(root.Path());
  assets.Write("occlusion.json", R"({"name": "Occlusion", "objects": []})");  // the start demo
  assets.Write("second.json", R"({"name": "Second Demo", "objects": []})");
  assets.Write("third.json", R"({"name": "Third", "objects": []})");
  auto o = RunProgram("tour --demos THIRD,second_demo --out " + out.Path().string() + kCheap,
                      assets.Environment());
  ASSERT_EQ(o.exitCode, 0) << o.output;
  const Json report = Json::parse(ReadText(out.Path() / "report.json"));
  ASSERT_EQ(report["demos"].size(), 2u);
  EXPECT_EQ(report["demos"][0]["name"], "Second Demo");
  EXPECT_EQ(report["demos"][1]["name"], "Third");
  for (const Json& d : report["demos"]) EXPECT_TRUE(d["loaded"].get<bool>()) << d.dump();

  o = RunProgram("tour --demos Fourth --out " + none.Path().string() + kCheap,
                 assets.Environment());
  EXPECT_EQ(o.exitCode, 1) << o.output;
  EXPECT_NE(
      o.output.find("No demo is called \"Fourth\"; the demos are Occlusion, Second Demo, Third"),
      std::string::npos)
      << o.output;
}

// A quick tour is quick: carousel moves and loads included, a quarter of the full tour's frames at
// most, and every demo still loads and has its controls worked.
TEST(Tour, QuickTakesAQuarterOfTheFramesAtMost) {
  const std::string common =
      " --demos occlusion,avatar --screen 270x585 --camera 160x120 --fixed-dt 0.1 --headless";
  ScratchDir full("tour_full"), quick("tour_quick");
  auto f = RunProgram("tour --out " + full.Path().string() + common);
  ASSERT_EQ(f.exitCode, 0) << f.output;
  auto q = RunProgram("tour --quick --out " + quick.Path().string() + common);
  ASSERT_EQ(q.exitCode, 0) << q.output;
  const Json fullReport = Json::parse(ReadText(full.Path() / "report.json"));
  const Json quickReport = Json::parse(ReadText(quick.Path() / "report.json"));
  const int fullFrames = fullReport["frames"], quickFrames = quickReport["frames"];
  EXPECT_LE(quickFrames * 4, fullFrames) << quickFrames << " quick frames, " << fullFrames << " full";
  for (const Json& d : quickReport["demos"]) {
    EXPECT_TRUE(d["loaded"].get<bool>()) << d.dump();
    EXPECT_FALSE(d["controls"].get<std::string>().empty()) << d.dump();
  }
}

}  // namespace
}  // namespace kelvaron::testing
