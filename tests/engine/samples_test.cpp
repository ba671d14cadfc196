// The sample scene runs as its components promise: a spinner, blinkers driven by sequences,
// template copies every second, and an additive load and unload, without an error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron {
namespace {

class SamplesTest : public testing::EngineFixture {};

TEST_F(SamplesTest, TheSampleSceneSpinsBlinksSpawnsLoadsAndUnloads) {
  ASSERT_EQ(engine.LoadScene("scenes/samples/sample.json"), "");
  Frames(170);  // 3.4 s of 0.02 s frames: the run's fixed frame time wins over the scene's
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  for (const char* line :
       {"Spinner on 'Cube': turn 1 done", "Blinker on 'Lamp': 'Bulb' off",
        "Spawner on 'Spawner': spawned 'Beacon 3' (3 of 3)", "Blinker on 'Beacon 1': 'Light' off",
        "Loader on 'Loader': loaded 'Second' with 1 root object",
        "Loader on 'Loader': unloaded 'Second'", "Lifetime on 'Beacon 1': gone"})
    EXPECT_TRUE(log.Contains(line)) << line;
  EXPECT_FALSE(log.Contains("FixedFrameRate on 'Clock'"));
  EXPECT_EQ(engine.GetSceneByName("Second"), nullptr);
  SceneObject* spawned = engine.Find("Spawned");
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->GetTransform().ChildCount(), 2) << "the first beacon has run out its lifetime";
}

}  // namespace
}  // namespace kelvaron
