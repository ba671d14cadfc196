// The avatar scene on the simulated room. Taps: the floor takes the avatar, a wall and the ceiling
// (as horizontal as the floor, but facing down) do not. The demo's Occlusion and Depth buttons
// drive the depth-map controller and the avatar's occluding materials.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "ar_rig.hpp"
#include "engine/engine_system.hpp"
#include "engine/object_template.hpp"
#include "engine/rendering/material.hpp"
#include "interaction/avatar_scene_controller.hpp"
#include "platform/ar/ar_session.hpp"
#include "shared/background_to_depth_map_effect_controller.hpp"
#include "shared/toggle_occlusions.hpp"

namespace kelvaron {
namespace {

using testing::ArRig;
using testing::LookingAt;

class TapFeeder : public EngineSystem {
 public:
  explicit TapFeeder(Engine& engine) : _engine(engine) { _engine.AddSystem(this); }
  ~TapFeeder() override { _engine.RemoveSystem(this); }
  void BeginFrame(Engine& engine) override {
    std::vector<Touch> touches;
    if (next) touches.push_back(Touch{0, *next, Vec2(0), TouchPhase::Began});
    engine.GetInput().SetTouches(touches);
    next.reset();
  }
  std::optional<Vec2> next;

 private:
  Engine& _engine;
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
    scene->AvatarPrefab =
        rig.engine.GetAssets().Load<ObjectTemplate>("templates/avatar.json", &error);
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

TEST(AvatarSceneTest, TheDemosOcclusionAndDepthButtonsDriveTheAvatarsMaterialsAndTheDepthMap) {
  ArRig rig("room", LookingAt({-1.2f, 1.5f, 0.4f}, {-1.2f, 0.0f, 2.4f}));
  ASSERT_TRUE(rig.Ok());
  ASSERT_EQ(rig.engine.LoadScene("scenes/demos/avatar.json"), "");
  rig.StartDepth();
  auto* scene = rig.engine.FindObjectOfType<AvatarSceneController>();
  ASSERT_TRUE(scene);
  ASSERT_TRUE(scene->ToggleOcclusions) << "the Occlusion button would do nothing";
  ASSERT_TRUE(scene->DepthEffectController) << "the Depth button would do nothing";

  // The avatar's parts hide behind real surfaces only once occlusion is on: the materials follow
  // the depth map controller's sweep, four seconds long.
  std::string error;
  auto body = rig.engine.GetAssets().Load<Material>("materials/avatar_body.json", &error);
  ASSERT_TRUE(body) << error;
  const float off = body->GetFloat("_OcclusionOffsetMeters");
  EXPECT_GT(off, 10.0f);
  scene->ToggleOcclusion();
  rig.Step(135);
  EXPECT_LT(body->GetFloat("_OcclusionOffsetMeters"), 0.05f);
  scene->ToggleOcclusion();
  rig.Step(135);
  EXPECT_EQ(body->GetFloat("_OcclusionOffsetMeters"), off);

  auto background =
      rig.engine.GetAssets().Load<Material>("materials/depth_map_background.json", &error);
  ASSERT_TRUE(background) << error;
  scene->ToggleDepth();
  rig.Step(135);
  EXPECT_NEAR(background->GetFloat("_Transition"), 1.0f, 1e-3f);
  scene->ToggleDepth();
  rig.Step(135);
  EXPECT_NEAR(background->GetFloat("_Transition"), 0.0f, 1e-3f);

  // The materials are shared with every scene that shows the avatar: leaving the demo with
  // occlusion on must not leave them hiding the avatar behind the depth of a scene that is gone.
  scene->ToggleOcclusion();
  rig.Step(135);
  ASSERT_LT(body->GetFloat("_OcclusionOffsetMeters"), 0.05f);
  rig.engine.Destroy(&scene->ToggleOcclusions->GetObject());
  rig.Step();
  EXPECT_EQ(body->GetFloat("_OcclusionOffsetMeters"), off);
}


// A thrown cube starts beyond the camera's near surface, its whole size ahead of the lens, and
// flies along the camera's forward axis.
TEST(AvatarSceneTest, ThrownCubesStartClearOfTheLens) {
  ArRig rig("room", LookingAt({-1.2f, 1.5f, 0.4f}, {-1.2f, 0.0f, 2.4f}));
  ASSERT_TRUE(rig.Ok());
  auto* scene = rig.engine.CreateObject("Avatar Scene")->AddComponent<AvatarSceneController>();
  std::string error;
  scene->Projectile = rig.engine.GetAssets().Load<ObjectTemplate>("templates/thrown_cube.json", &error);
  ASSERT_TRUE(scene->Projectile) << error;
  auto* camera = rig.camera->GetComponent<Camera>();
  scene->FirstPersonCamera = camera;
  rig.Step();
  scene->ThrowProjectile();
  const Transform* thrown = rig.engine.Find("Projectiles")->GetTransform().Children().at(0);
  const Vec3 ahead = thrown->Position() - camera->GetTransform().Position();
  const float along = glm::dot(ahead, camera->GetTransform().Forward());
  const Vec3 size = thrown->LossyScale();
  EXPECT_GT(along, camera->NearClipPlane + 0.5f * size.x * std::sqrt(3.0f));
  EXPECT_NEAR(glm::length(ahead), along, 1e-4f) << "straight ahead";
}

}  // namespace
}  // namespace kelvaron
