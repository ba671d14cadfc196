// The look-at-camera turn of the avatar and of placed objects ends exactly facing the camera,
// whatever the frame time, and takes its set time.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math_ops.hpp"
#include "engine/rendering/camera.hpp"
#include "interaction/avatar_controller.hpp"
#include "interaction/look_at_camera_turn.hpp"
#include "interaction/object_collision_controller.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron {
namespace {

// Degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b) {
  const float d = std::min(1.0f, std::abs(glm::dot(a, b)));
  return glm::degrees(2.0f * std::acos(d));
}

TEST(LookAtCameraTurn, EndsExactlyOnItsTargetAtItsDuration) {
  const auto turn = LookAtCameraTurn::Toward(Quat(1, 0, 0, 0), Vec3(0), Vec3(3, 2, 0), 0.5f);
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->At(0.0f), turn->from);
  EXPECT_NEAR(AngleBetween(turn->At(0.25f), turn->from), 45.0f, 0.5f) << "half way at half time";
  EXPECT_EQ(turn->At(0.5f), turn->to);
  EXPECT_EQ(turn->At(0.7f), turn->to);
  // Facing the camera across the floor: +Z points at it, level.
  const Vec3 forward = turn->to * Vec3(0, 0, 1);
  EXPECT_NEAR(forward.x, 1.0f, 1e-6f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-6f);
  EXPECT_FALSE(LookAtCameraTurn::Toward(Quat(1, 0, 0, 0), Vec3(0), Vec3(0, 5, 0), 0.5f))
      << "a camera straight above gives no direction";
}

class LookAtCamera : public testing::EngineFixture {
 protected:
  void SetUp() override {
    SceneObject* camera = Create("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    camera->GetTransform().SetPosition({2.0f, 1.5f, -2.0f});
  }
  // Runs the component's turn and says how far from facing the camera it ended.
  template <typename Controller>
  float TurnAndMiss(SceneObject* object) {
    auto* controller = object->template GetComponent<Controller>();
    controller->LookAtCamera();
    Frames(40);  // 0.8 s of 0.02 s frames
    const Vec3 p = object->GetTransform().Position();
    const Quat facing = math::LookRotation(Vec3(2.0f - p.x, 0.0f, -2.0f - p.z));
    return AngleBetween(object->GetTransform().Rotation(), facing);
  }
};

TEST_F(LookAtCamera, TheAvatarAndPlacedObjectsEndFacingTheCamera) {
  SceneObject* avatar = Create("Avatar");
  avatar->AddComponent<AvatarController>();
  SceneObject* placed = Create("Placed");
  placed->AddComponent<ObjectCollisionController>()->EnableCollisionChecking = false;
  placed->GetTransform().SetPosition({0.5f, 0.0f, 0.5f});
  EXPECT_LT(TurnAndMiss<AvatarController>(avatar), 1e-3f);
  EXPECT_LT(TurnAndMiss<ObjectCollisionController>(placed), 1e-3f);
}

}  // namespace
}  // namespace kelvaron
