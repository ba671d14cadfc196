// Taps in the avatar scene, on the simulated room: the floor takes the avatar, a wall and the
// ceiling (as horizontal as the floor, but facing down) do not.
#include <gtest/gtest.h>

#include <optional>

#include "ar_rig.hpp"
#include "engine/engine_system.hpp"
#include "engine/object_template.hpp"
#include "interaction/avatar_scene_controller.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {
namespace {

using testing::ArRig;
using testing::LookingAt;

class TapFeeder : public EngineSystem {
 public:
  explicit TapFeeder(Engine& engine) : engine_(engine) { engine_.AddSystem(this); }
  ~TapFeeder() override { engine_.RemoveSystem(this); }
  void BeginFrame(Engine& engine) override {
    std::vector<Touch> touches;
    if (next) touches.push_back(Touch{0, *next, Vec2(0), TouchPhase::Began});
    engine.GetInput().SetTouches(touches);
    next.reset();
  }
  std::optional<Vec2> next;

 private:
  Engine& engine_;
};

TEST(AvatarSceneTest, OnlyUpwardFacingSurfacesTakeTheAvatar) {
  struct Case {
    const char* name;
    Pose camera;
    bool placed;
    const char* message;
  };
  const Case cases[] = {
      {"floor", LookingAt({-1.2f, 1.5f, 0.4f}, {-1.2f, 0.0f, 2.4f}), true, nullptr},
      {"ceiling", LookingAt({0.0f, 1.2f, 2.0f}, {0.05f, 2.6f, 2.6f}), false,
       "Hit a surface facing down."},
      {"wall", LookingAt({0.0f, 1.3f, 3.5f}, {0.0f, 1.3f, 5.5f}), false, "Hit a vertical wall."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArRig rig("room", c.camera);
    ASSERT_TRUE(rig.Ok());
    auto* scene = rig.engine.CreateObject("Avatar Scene")->AddComponent<AvatarSceneController>();
    std::string error;
    scene->AvatarPrefab = rig.engine.GetAssets().Load<ObjectTemplate>("templates/avatar.json", &error);
    ASSERT_TRUE(scene->AvatarPrefab) << error;
    TapFeeder taps(rig.engine);
    rig.StartDepth();
    // Let the runtime find the planes in view before tapping the middle of the screen.
    const Vec2 centre = rig.engine.GetInput().ScreenSize() * 0.5f;
    for (int i = 0; i < 90 && !scene->AvatarPlaced(); ++i) {
      if (i % 15 == 14) taps.next = centre;
      rig.Step();
    }
    EXPECT_EQ(scene->AvatarPlaced(), c.placed);
    if (c.placed) {
      ASSERT_TRUE(scene->Avatar);
      const Vec3 p = scene->Avatar->GetTransform().Position();
      EXPECT_NEAR(p.y, rig.TrueHeightBelow(p), 0.03f);
    }
    if (c.message) EXPECT_TRUE(rig.log.Contains(c.message));
  }
}

}  // namespace
}  // namespace kelvaron
