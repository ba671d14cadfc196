// kelvaron tour with steps that aim and wait and with the check that a demo's effect shows, end to
// end on small demos of its own: a step whose need never comes is dropped with a warning that says
// why, the steps after it still run, and the effect's share lands in the report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "program.hpp"

namespace kelvaron::testing {
namespace {

using Json = nlohmann::json;

const std::string kCheap =
    " --screen 270x585 --camera 160x120 --frames-per-demo 3 --fixed-dt 0.25 --headless";

TEST(TourAim, WaitsWithABoundSaysWhyItGaveUpAndChecksTheEffect) {
  ScratchDir root("tour_aim_assets"), out("tour_aim_out");
  DemoAssets assets(root.Path());
  // A large cube on the room's table, in view all along the camera's path there: the effect is that
  // it shows.
  assets.Write("occlusion.json", R"({"name": "Occlusion",
      "tour": {"sheet": "shown", "effect": {"hide": ["Cube"], "share": [0.001, 0.9]},
               "events": [{"frame": 1, "tap": {"target": "depth"}, "waitFor": "depth"},
                          {"frame": 2, "press": "NoSuchButton", "waitFor": "object",
                           "object": "Nothing", "within": 3},
                          {"frame": 3, "capture": "shown"}]},
      "objects": [{"name": "Cube", "position": [0.0, 0.8, 2.2], "scale": [0.8, 0.8, 0.8],
                   "components": [{"type": "MeshFilter", "settings": {"Primitive": "Cube"}},
                                  {"type": "MeshRenderer",
                                   "settings": {"Materials": ["materials/occlusion_orange.json"]}}]}]})");
  auto o = RunProgram("tour --out " + out.Path().string() + kCheap, assets.Environment());
  EXPECT_EQ(o.exitCode, 0) << o.output;
  const Json report = Json::parse(ReadText(out.Path() / "report.json"));
  ASSERT_EQ(report["demos"].size(), 1u);
  const Json& d = report["demos"][0];
  ASSERT_EQ(d["warnings"].size(), 1u) << d["warnings"].dump();
  const std::string warning = d["warnings"][0];
  EXPECT_NE(warning.find("gave up"), std::string::npos) << warning;
  EXPECT_NE(warning.find("after 3 frames: no object \"Nothing\""), std::string::npos) << warning;
  EXPECT_TRUE(d["errors"].empty()) << "the dropped press never ran: " << d["errors"].dump();
  // The capture after the dropped step still ran, and the cube shows in it.
  EXPECT_EQ(std::filesystem::path(d["sheet"].get<std::string>()).filename(), "occlusion-shown.png");
  ASSERT_TRUE(d.contains("effect")) << d.dump();
  EXPECT_GT(d["effect"]["share"].get<double>(), 0.001);
  EXPECT_LT(d["effect"]["share"].get<double>(), 0.9);
}

}  // namespace
}  // namespace kelvaron::testing

namespace kelvaron::testing {
namespace {

// Shipped demos whose content is sized, placed and aimed by the view (and the stereo photo, whose
// holes are filled), on the room and on the scanned desk seen from half a metre: each loads
// without a warning and its effect changes a share of its sheet frame within the bounds its tour
// section sets (neither nothing nor nearly everything).
// Small screens and a small camera image keep it affordable; the stays are the demos' own.
class TourEffectsOnWorld : public ::testing::TestWithParam<const char*> {
 protected:
  void ExpectEachShows(const std::string& group, const std::string& demos, std::size_t count) {
    ScratchDir out("tour_effects_" + std::string(GetParam()) + "_" + group);
    auto o = RunProgram(std::string("tour --world ") + GetParam() + " --demos " + demos +
                        " --out " + out.Path().string() +
                        " --screen 270x585 --camera 160x120 --headless");
    EXPECT_EQ(o.exitCode, 0) << o.output;
    const Json report = Json::parse(ReadText(out.Path() / "report.json"));
    ASSERT_EQ(report["demos"].size(), count);
    for (const Json& d : report["demos"]) {
      SCOPED_TRACE(d["name"].get<std::string>());
      EXPECT_TRUE(d["loaded"].get<bool>());
      EXPECT_TRUE(d["warnings"].empty()) << d["warnings"].dump();
      ASSERT_TRUE(d.contains("effect")) << "every demo's tour says how to check its effect";
      const double share = d["effect"]["share"], least = d["effect"]["least"],
                   most = d["effect"]["most"];
      EXPECT_GE(share, least);
      EXPECT_LE(share, most);
    }
  }
};

TEST_P(TourEffectsOnWorld, EachDemoShowsItsEffectWithinItsBounds) {
  ExpectEachShows("sized", "occlusion,shadows,sunbeam,stereo-photo", 4);
}

// The relit, thrown and placed content apart, so the two runs share the machine's cores.
TEST_P(TourEffectsOnWorld, LightsSplatsAndTheViewedModelShowWithinTheirBounds) {
  ExpectEachShows("relit", "point_lights,splats,object_viewer", 3);
}

INSTANTIATE_TEST_SUITE_P(Worlds, TourEffectsOnWorld, ::testing::Values("room", "desk-scan"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace kelvaron::testing
