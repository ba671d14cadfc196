/*
 * Checks that a VimbraEngineSystem built over an engine and a runtime publishes the runtime as the
 * engine's IArSession and as the current runtime, steps it once per engine frame and puts its pose
 * and projection on the camera tagged MainCamera. Destroying the system takes both bindings back
 * and ends the stepping. The fixture makes the runtime and the camera first, because each test
 * hands the runtime to the system by reference.
 */
#include "backends/vimbra/vimbra_engine_system.hpp"

#include <gtest/gtest.h>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "engine/rendering/camera.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::vimbra {
namespace {

class VimbraEngineSystemTest : public kelvaron::testing::EngineFixture {
 protected:
  VimbraEngineSystemTest() {
    VimbraRuntime::Options options;
    options.sensors.cameraSize = {64, 48};
    options.sensors.focalLength = {50, 50};
    options.sensors.principalPoint = {32, 24};
    options.sensors.depthSize = {32, 24};
    auto created = VimbraRuntime::Create("room", options);
    EXPECT_TRUE(created) << created.Error();
    runtime = std::move(created).Value();
    SceneObject* object = Create("Main Camera");
    object->SetTag("MainCamera");
    camera = object->AddComponent<Camera>();
  }

  std::unique_ptr<VimbraRuntime> runtime;
  Camera* camera = nullptr;
};

TEST_F(VimbraEngineSystemTest, MovesTheMainCameraWithTheRuntimeEveryFrame) {
  VimbraEngineSystem system(engine, *runtime);
  EXPECT_EQ(engine.Service<IArSession>(), runtime.get());
  EXPECT_EQ(VimbraRuntime::Current(), runtime.get());

  // Set before the first frame runs, so the runtime's frame can be checked for the same size and
  // orientation afterwards.
  engine.GetInput().SetScreenSize(1170, 540);
  engine.GetInput().SetOrientation(ScreenOrientation::LandscapeRight);
  Frames(3);
  EXPECT_NEAR(runtime->Time(), 3 * kFrameTime, 1e-6);
  const IArFrame& frame = runtime->Frame();
  EXPECT_EQ(frame.Orientation(), ScreenOrientation::LandscapeRight);
  EXPECT_EQ(frame.ScreenSize(), Vec2i(1170, 540));
  const Pose pose = frame.CameraPose();
  EXPECT_LT(glm::distance(camera->GetTransform().Position(), pose.position), 1e-5f);
  // Compares the rotated +Z axis with the pose's forward vector, so the sign of a quaternion does
  // not matter.
  EXPECT_LT(glm::distance(camera->GetTransform().Rotation() * Vec3(0, 0, 1), pose.Forward()),
            1e-5f);
  const Mat4 expected = frame.ProjectionMatrix(camera->NearClipPlane, camera->FarClipPlane);
  for (int c = 0; c < 4; ++c)
    EXPECT_LT(glm::distance(camera->ProjectionMatrix()[c], expected[c]), 1e-6f);
}

TEST_F(VimbraEngineSystemTest, UnbindsWhenItGoes) {
  { VimbraEngineSystem system(engine, *runtime); }
  EXPECT_EQ(engine.Service<IArSession>(), nullptr);
  EXPECT_EQ(VimbraRuntime::Current(), nullptr);
  Frames(1);  // no longer a system of the engine
  // Time still being zero shows that the engine frame no longer reached the runtime.
  EXPECT_EQ(runtime->Time(), 0.0);
}

}  // namespace
}  // namespace kelvaron::vimbra
