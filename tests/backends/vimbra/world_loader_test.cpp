/*
 * Checks how worlds are loaded through three entry points: LoadWorld takes a built-in name,
 * LoadWorldFile a path, and ParseWorld JSON text with a label that stands for the file in
 * messages. Good input is checked by looking into the resulting World, and once by rendering depth
 * along its camera path through a VimbraRuntime. Bad input runs through tables in which each row
 * gives the text, the expected place as a JSON pointer and a part of the message. Failures come
 * back as results carrying an error, so no case expects an exception.
 */
#include "backends/vimbra/world_loader.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <set>
#include <string>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

// Returns the first surface with the name, or null if there is none. The pointer leads into the
// world's own list, so it is valid only while that world lives and its list is unchanged.
const Surface* Find(const World& world, const std::string& name) {
  for (const Surface& s : world.surfaces)
    if (s.name == name) return &s;
  return nullptr;
}

TEST(WorldLoader, BuiltInWorldsLoad) {
  for (const char* name : {"room", "corridor", "tabletop"}) {
    SCOPED_TRACE(name);
    auto world = LoadWorld(name);
    ASSERT_TRUE(world) << world.Error();
    EXPECT_EQ(world->name, name);
    EXPECT_FALSE(world->surfaces.empty());
    EXPECT_FALSE(world->lights.empty());
    EXPECT_GE(world->cameraPath.size(), 2u);
    // A surface refers to its material by index. The cast to an unsigned type makes a negative
    // index huge, so one comparison catches both ends of the range.
    for (const Surface& s : world->surfaces)
      EXPECT_LT(std::size_t(s.material), world->materials.size()) << s.name;
  }
}

TEST(WorldLoader, RoomHasTheLivingRoomFurniture) {
  auto world = LoadWorld("room");
  ASSERT_TRUE(world) << world.Error();
  for (const char* name :
       {"floor", "ceiling", "back wall", "front wall", "left wall", "right wall", "table top",
        "sofa seat", "shelf board 2", "ball", "vase", "pyramid", "painting"}) {
    EXPECT_NE(Find(*world, name), nullptr) << name;
  }
  std::set<ShapeType> shapes;
  // The set drops repeats, so its size is the number of different shape types in use.
  for (const Surface& s : world->surfaces) shapes.insert(s.type);
  EXPECT_EQ(shapes.size(), 5u) << "boxes, planes, spheres, cylinders and a mesh";
  // The painting's texture file was read.
  const Surface* painting = Find(*world, "painting");
  // The texture is optional, so it is asserted before the next line reads its width.
  ASSERT_TRUE(world->materials[std::size_t(painting->material)].texture);
  EXPECT_EQ(world->materials[std::size_t(painting->material)].texture->width, 64);
}

// Along its camera path the room shows surfaces from arm's length to across the room.
TEST(WorldLoader, RoomPathSeesNearAndFarSurfaces) {
  VimbraRuntime::Options options;
  options.sensors.depthSize = {40, 30};
  auto runtime = VimbraRuntime::Create("room", options);
  ASSERT_TRUE(runtime) << runtime.Error();
  float nearest = 1e9f, farthest = 0.0f;
  for (int step = 0; step < 23; ++step) {
    // The first step of 0 samples the start of the path; the other 22 move on by one second each,
    // so the views lie at 0, 1, 2 and so on up to 22 seconds.
    runtime.Value()->Update(step == 0 ? 0.0 : 1.0);
    for (float z : runtime.Value()->CurrentFrame().TrueDepthImage()) {
      // Pixels without a positive depth are left out, otherwise a single 0 would become the
      // nearest distance and the first check would pass for nothing.
      if (z <= 0) continue;
      nearest = std::min(nearest, z);
      farthest = std::max(farthest, z);
    }
  }
  EXPECT_LT(nearest, 0.5f);
  EXPECT_GT(farthest, 5.5f);
}

// The child sits 2 along the group's +Z. The group's yaw of 90 turns that into (2, 0, 0), and its
// position adds (1, 0, 0), which gives (3, 0, 0). Adding the position before rotating would give a
// different point.
TEST(WorldLoader, GroupsPlaceTheirSurfacesRelativeToThemselves) {
  const char* text = R"({
    "surfaces": [{"type": "group", "position": [1, 0, 0], "rotation": [0, 90, 0], "surfaces": [
      {"name": "child", "type": "box", "position": [0, 0, 2], "size": [1, 1, 1]}]}],
    "cameraPath": {"keyframes": [{"time": 0}]}})";
  auto world = ParseWorld(text, "group.json");
  ASSERT_TRUE(world) << world.Error();
  const Surface* child = Find(*world, "child");
  ASSERT_NE(child, nullptr);
  // Yaw 90 turns +Z towards +X.
  EXPECT_NEAR(child->pose.position.x, 3.0f, 1e-5f);
  EXPECT_NEAR(child->pose.position.z, 0.0f, 1e-5f);
  // The child has no rotation of its own, so its world rotation is exactly the group's.
  EXPECT_NEAR(math::Angle(child->pose.rotation, math::Euler(0, 90, 0)), 0.0f, 1e-3f);
}

TEST(WorldLoader, ColoursAreDisplayColoursTurnedLinear) {
  auto world = ParseWorld(R"({"materials": {"grey": {"color": [0.5, 0.5, 0.5]}},
                             "cameraPath": {"keyframes": [{"time": 0}]}})",
                          "c.json");
  ASSERT_TRUE(world) << world.Error();
  // The only material in the text is found at index 1, so index 0 holds an entry that did not come
  // from it. The value is 0.5 to the power 2.2, about 0.218.
  EXPECT_NEAR(world->materials[1].color.x, std::pow(0.5f, 2.2f), 1e-5f);
}

// One row of the error tables. In BadWorldsNameTheFileAndThePlace the json is an unfinished object
// that the loop completes; in BadCameraPaths it is the whole text.
struct BadWorld {
  const char* what;
  const char* json;
  const char* place;    // expected JSON pointer (with the owner, where there is one)
  const char* message;  // expected part of the message
};

// The smallest camera path that loads. A world without one is an error in itself, so the bad
// worlds get this appended to leave their intended mistake as the only one.
const char* const kPath = R"("cameraPath": {"keyframes": [{"time": 0}]})";

TEST(WorldLoader, BadWorldsNameTheFileAndThePlace) {
  const std::string path = kPath;
  // Each text ends in a comma so that the camera path and the closing brace can follow. A missing
  // key is reported at the object that lacks it, a wrong value at the value itself. In the nested
  // case both children are wrong, and the first one in the list is the one reported. The material
  // "a/b" appears as a~1b because JSON pointers escape a slash inside a key.
  const BadWorld cases[] = {
      {"zero box size", R"({"surfaces": [{"name": "table", "type": "box", "size": [1, 0, 1]}], )",
       "/surfaces/0/size (surface \"table\")", "greater than 0"},
      {"negative radius", R"({"surfaces": [{"type": "sphere", "radius": -0.2}], )",
       "/surfaces/0/radius (unnamed surface)", "greater than 0"},
      {"missing cylinder height", R"({"surfaces": [{"type": "cylinder", "radius": 1}], )",
       "/surfaces/0 (unnamed surface)", "missing \"height\""},
      {"unknown type", R"({"surfaces": [{"type": "cone"}], )", "/surfaces/0/type (unnamed surface)",
       "cone"},
      {"unknown material",
       R"({"surfaces": [{"type": "sphere", "radius": 1, "material": "gold"}], )",
       "/surfaces/0/material (unnamed surface)", "no material named \"gold\""},
      {"nested in a group",
       R"({"surfaces": [{"type": "group", "surfaces": [{}, {"type": "plane", "size": [1]}]}], )",
       "/surfaces/0/surfaces/0 (unnamed surface)", "missing \"type\""},
      {"triangle index", R"({"surfaces": [{"type": "mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0]],
         "triangles": [[0, 1, 3]]}], )",
       "/surfaces/0/triangles/0/2 (unnamed surface)", "out of range"},
      {"flat triangle", R"({"surfaces": [{"type": "mesh", "vertices": [[0,0,0],[1,0,0],[2,0,0]],
         "triangles": [[0, 1, 2]]}], )",
       "/surfaces/0/triangles/0 (unnamed surface)", "no area"},
      {"misspelt key", R"({"surfaces": [{"type": "sphere", "raduis": 1}], )",
       "/surfaces/0/raduis (unnamed surface)", "unknown key"},
      {"pattern", R"({"materials": {"a/b": {"pattern": "plaid"}}, )",
       "/materials/a~1b/pattern (material \"a/b\")", "plaid"},
      {"colour out of range", R"({"ambient": [0.5, 2, 0.5], )", "/ambient/1", "0..1"},
      {"missing texture", R"({"materials": {"p": {"texture": "nowhere.png"}}, )",
       "/materials/p/texture (material \"p\")", "nowhere.png"},
      {"look at itself", R"({"surfaces": [{"type": "sphere", "radius": 1, "lookAt": [0, 0, 0]}], )",
       "/surfaces/0/lookAt (unnamed surface)", "position itself"},
      {"light type", R"({"lights": [{"type": "spot"}], )", "/lights/0/type (light 0)", "spot"},
  };
  for (const BadWorld& c : cases) {
    SCOPED_TRACE(c.what);
    auto world = ParseWorld(std::string(c.json) + path + "}", "bad.json");
    ASSERT_FALSE(world);
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the label.
    EXPECT_EQ(world.Error().rfind("bad.json: ", 0), 0u) << world.Error();
    // The colon after the place pins the end of the pointer: "/ambient/1" would not be satisfied
    // by an error at "/ambient/12".
    EXPECT_NE(world.Error().find(std::string(c.place) + ": "), std::string::npos) << world.Error();
    EXPECT_NE(world.Error().find(c.message), std::string::npos) << world.Error();
  }
}

TEST(WorldLoader, BadCameraPaths) {
  // These texts are used as they stand, without kPath, since the path is what is wrong. Two
  // keyframes at the same time are refused too, so times must strictly increase.
  const BadWorld cases[] = {
      {"missing", R"({})", "/", "missing \"cameraPath\""},
      {"no keyframes", R"({"cameraPath": {"keyframes": []}})", "/cameraPath/keyframes",
       "no keyframes"},
      {"times going back", R"({"cameraPath": {"keyframes": [{"time": 1}, {"time": 1}]}})",
       "/cameraPath/keyframes/1/time (keyframe 1)", "increase"},
  };
  for (const BadWorld& c : cases) {
    SCOPED_TRACE(c.what);
    auto world = ParseWorld(c.json, "path.json");
    ASSERT_FALSE(world);
    EXPECT_NE(world.Error().find(std::string("path.json: ") + c.place + ": "), std::string::npos)
        << world.Error();
    EXPECT_NE(world.Error().find(c.message), std::string::npos) << world.Error();
  }
}

std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Numbers no float holds and nesting without end fail at their place instead of aborting the
// program, loading as infinity or overflowing the stack.
TEST(WorldLoader, HostileNumbersAndNestingAreErrorsAtTheirPlace) {
  const std::string path = kPath;
  // Builds 7500 groups, each inside the surfaces list of the one before, with an empty list at the
  // centre. The opening and closing counts must match, or the text would fail as malformed JSON
  // before its depth mattered.
  const std::string deepGroups = R"({"surfaces": )" +
                                 Repeated(R"([{"type": "group", "surfaces": )", 7500) + "[]" +
                                 Repeated("}]", 7500) + ", " + path + "}";
  // Two limits are tested. 1e400 is beyond a double, whose largest value is about 1.8e308. 1e39
  // and 3.5e38 fit a double but exceed the float maximum of about 3.4e38, so they read fine as
  // JSON numbers and must be caught when turned into floats.
  const struct {
    const char* what;
    std::string json;
    const char* place;
    const char* message;
  } cases[] = {
      {"past double range", R"({"surfaces": [{"type": "sphere", "radius": 1e400}], )" + path + "}",
       "/surfaces/0/radius", "number out of range, got 1e400"},
      {"a file holding only a huge number", "4e922", "/", "number out of range, got 4e922"},
      {"past float range in a size",
       R"({"surfaces": [{"type": "box", "size": [1, 1e39, 1]}], )" + path + "}",
       "/surfaces/0/size/1 (unnamed surface)", "a float can hold, got 1e+39"},
      {"past float range in a position",
       R"({"surfaces": [{"type": "sphere", "radius": 1, "position": [0, 0, -1e39]}], )" + path +
           "}",
       "/surfaces/0/position/2 (unnamed surface)", "a float can hold"},
      {"past float range in a keyframe time",
       R"({"cameraPath": {"loop": true, "keyframes": [{"time": 0}, {"time": 1e39}]}})",
       "/cameraPath/keyframes/1/time (keyframe 1)", "a float can hold"},
      {"past float range in a texture scale",
       R"({"materials": {"m": {"textureScale": 3.5e38}}, )" + path + "}",
       "/materials/m/textureScale (material \"m\")", "a float can hold"},
      {"groups nested without end", deepGroups, "/surfaces/0/surfaces/0/", "nested deeper than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto world = ParseWorld(c.json, "bad.json");
    ASSERT_FALSE(world);
    // No colon is added after the place here, so a row may give only the beginning of the pointer,
    // as the nested groups do.
    EXPECT_NE(world.Error().find(std::string("bad.json: ") + c.place), std::string::npos)
        << world.Error();
    EXPECT_NE(world.Error().find(c.message), std::string::npos) << world.Error();
  }
}

// Only regular files are read: a device would be read without end, a FIFO would block.
TEST(WorldLoader, ThingsThatAreNotFilesAreRefused) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("kelvaron-worlds-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "folder.json");
  const auto fifo = dir / "fifo.json";
  // Nobody opens the other end, so simply opening this FIFO for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& p : {std::filesystem::path("/dev/zero"), dir / "folder.json", fifo}) {
    SCOPED_TRACE(p.string());
    auto world = LoadWorldFile(p);
    ASSERT_FALSE(world);
    // The whole message is compared, so all three kinds must be refused for the same reason and
    // not by a later read or parse error.
    EXPECT_EQ(world.Error(), p.string() + ": not a regular file");
  }
  std::filesystem::remove_all(dir);
}

TEST(WorldLoader, UnreadableFilesNameTheFile) {
  auto missing = LoadWorldFile("/no/such/dir/world.json");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.Error().find("/no/such/dir/world.json"), std::string::npos);

  auto unknown = LoadWorld("atlantis");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.Error().find("atlantis"), std::string::npos);

  auto malformed = ParseWorld("{\"surfaces\": [\n  {\"type\": \"box\",,}]}", "broken.json");
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.Error().rfind("broken.json:2:", 0), 0u) << malformed.Error();
  EXPECT_NE(malformed.Error().find("not valid JSON"), std::string::npos) << malformed.Error();
  EXPECT_NE(malformed.Error().find("line 2"), std::string::npos) << malformed.Error();

  // Creating a runtime passes the loader's failure on to its caller, with the unknown name still
  // in the message.
  auto runtime = VimbraRuntime::Create("atlantis");
  ASSERT_FALSE(runtime);
  EXPECT_NE(runtime.Error().find("atlantis"), std::string::npos);
}

}  // namespace
}  // namespace kelvaron::vimbra
