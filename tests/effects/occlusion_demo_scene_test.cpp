// The "Occlusion" demo scene, loaded into an AR camera scene as the carousel loads it: it puts the
// effect on the camera, hides its objects behind the room's furniture as the phone moves along the
// room's camera path, and its control fades the effect out and in.
#include <gtest/gtest.h>

#include "core/log.hpp"
#include "effects/ar_test_scene.hpp"
#include "effects/occlusion_image_effect.hpp"
#include "effects/occlusion_image_effect_factory.hpp"
#include "effects/occlusion_judge.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/ui/toggle.hpp"

namespace kelvaron::testing {
namespace {

// These tests load the demo scene by name and draw it with OpenGL, so they are skipped where no
// context can be had.
class OcclusionDemoSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

// Judges the loaded scene from four moments on the camera path and adds up the pixel counts, so
// the bounds apply to all views together rather than to each one.
TEST_F(OcclusionDemoSceneTest, HidesItsObjectsBehindTheRoomAlongTheCameraPath) {
  ArTestScene scene({270, 585}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  // Capturing starts before the load, so errors logged while the scene loads count too.
  LogCapture log;
  // LoadScene returns an error text; an empty one means success.
  ASSERT_EQ(scene.engine.LoadScene("occlusion"), "");
  auto* effect = scene.camera->GetComponent<OcclusionImageEffect>();
  ASSERT_NE(effect, nullptr) << "the factory puts the effect on the AR camera";
  std::vector<Renderer*> objects;
  for (Transform* child : scene.engine.Find("Virtual Objects")->GetTransform().Children())
    objects.push_back(child->Object().GetComponent<MeshRenderer>());
  // JudgeOcclusion works on this list, so a changed number of objects must stop the test before
  // the tallies are taken.
  ASSERT_EQ(objects.size(), 7u);

  OcclusionTally total;
  for (double t : {0.0, 1.5, 3.0, 4.0}) {
    // Update takes a time step, not a moment, so the current time is subtracted: going from 1.5 to
    // 3.0 passes 1.5 s. The moments must stay in rising order.
    scene.runtime->Update(t - scene.runtime->Time());
    const OcclusionTally view = JudgeOcclusion(scene, *effect, objects);
    total.behind += view.behind;
    total.behindHidden += view.behindHidden;
    total.front += view.front;
    total.frontShown += view.frontShown;
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  // With no pixels counted, 0 >= 0.97 * 0 would hold, so both groups must be well filled before
  // the ratios mean anything.
  ASSERT_GT(total.behind, 1500);
  ASSERT_GT(total.front, 1500);
  EXPECT_GE(total.behindHidden, 0.97 * total.behind) << "of " << total.behind << " behind";
  EXPECT_GE(total.frontShown, 0.99 * total.front) << "of " << total.front << " in front";
}

TEST_F(OcclusionDemoSceneTest, ToggleFadesTheEffectOutAndIn) {
  ArTestScene scene({270, 585}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  ASSERT_EQ(scene.engine.LoadScene("occlusion"), "");
  auto* effect = scene.camera->GetComponent<OcclusionImageEffect>();
  ASSERT_NE(effect, nullptr);
  SceneObject* button = scene.engine.Find("ToggleOcclusionButton");
  ASSERT_NE(button, nullptr);
  auto* toggle = button->GetComponent<Toggle>();
  ASSERT_NE(toggle, nullptr);
  scene.Render();
  EXPECT_FLOAT_EQ(effect->CurrentOcclusionTransparency(), 1.0f);

  ASSERT_TRUE(toggle->Press());
  // The setting flips with the press itself, before a frame is drawn; only the transparency takes
  // time.
  EXPECT_FALSE(effect->OcclusionEnabled);
  scene.Render(15);  // half a second at 30 frames per second
  const float faded = effect->CurrentOcclusionTransparency();
  // Each frame closes 4/30 of the gap to the target, leaving 26/30 of it. After 15 frames that is
  // about 0.117 of the starting value 1.
  EXPECT_NEAR(faded, std::pow(1.0f - 4.0f / 30.0f, 15.0f), 1e-3f);

  ASSERT_TRUE(toggle->Press());
  EXPECT_TRUE(effect->OcclusionEnabled);
  scene.Render(15);
  // At the same rate the gap of about 0.883 shrinks to about 0.103, so the value should be near
  // 0.9; 0.8 leaves some room.
  EXPECT_GT(effect->CurrentOcclusionTransparency(), 0.8f);
}

// The camera outlives the demo scene, so unloading must undo what the demo attached to it.
TEST_F(OcclusionDemoSceneTest, LeavingTheDemoTakesTheEffectOffTheCamera) {
  ArTestScene scene({96, 208}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  Scene* demo = nullptr;
  ASSERT_EQ(scene.engine.LoadScene("occlusion", &demo), "");
  scene.Render();
  // Shows that the effect and its command buffers were there, without which the checks after the
  // unload would prove nothing.
  ASSERT_NE(scene.camera->GetComponent<OcclusionImageEffect>(), nullptr);
  EXPECT_GT(scene.camera->CommandBufferCount(), 0);
  scene.engine.UnloadSceneAsync(demo);
  // The unload is asynchronous, so frames must run before its result is checked.
  scene.Render(2);
  EXPECT_EQ(scene.camera->GetComponent<OcclusionImageEffect>(), nullptr);
  EXPECT_EQ(scene.camera->CommandBufferCount(), 0) << "the effect's and the provider's buffers";
}

}  // namespace
}  // namespace kelvaron::testing
