// The depth-map and fog controllers, the occlusion toggle and its event, and the Turbo ramp.
#include <gtest/gtest.h>

#include <memory>

#include "effects/background_to_fog_effect_controller.hpp"
#include "effects/depth_effect_scene_controller.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/typed_event.hpp"
#include "engine/ui/slider.hpp"
#include "shared/background_to_depth_map_effect_controller.hpp"
#include "shared/color_ramp_generator.hpp"
#include "shared/shadow_receiver_mesh.hpp"
#include "shared/toggle_occlusions.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::testing {
namespace {

using Controller = BackgroundToDepthMapEffectController;

TEST(ColorRamp, TurboClampsAndReverses) {
  using C = ColorRampGenerator;
  // Turbo evaluates the polynomial at one minus its clamped input, so input 0 must give the colour
  // of the raw polynomial at 1.
  const Color atOne = C::GetPolynomialColor(1, C::_turboRedVec4, C::_turboGreenVec4,
                                            C::_turboBlueVec4, C::_turboRedVec2,
                                            C::_turboGreenVec2, C::_turboBlueVec2);
  EXPECT_EQ(C::Turbo(0), atOne);
  EXPECT_EQ(C::Turbo(2), C::Turbo(1));
  EXPECT_EQ(C::Turbo(-3), C::Turbo(0));  // clamped before the reversal
  EXPECT_EQ(C::Turbo(std::nanf("")), C::Turbo(0));
  // Near is red, far is blue, the middle green.
  EXPECT_GT(C::Turbo(0.05f).r, C::Turbo(0.05f).b);
  EXPECT_GT(C::Turbo(0.95f).b, C::Turbo(0.95f).r);
  EXPECT_GT(C::Turbo(0.5f).g, 0.8f);
}

TEST(TypedEventTest, ListenersRemovedOneByOneAndDuringARaise) {
  TypedEvent<bool> event;
  std::vector<int> calls;
  // Declared before the first listener because that lambda captures it by reference: the id is
  // filled in only afterwards and is read when the event is raised.
  int second = 0;
  const int first = event.AddListener([&](bool) { calls.push_back(1); event.RemoveListener(second); });
  second = event.AddListener([&](bool) { calls.push_back(2); });
  event.AddListener([&](bool on) { calls.push_back(on ? 3 : -3); });
  event.Invoke(true);
  // The first listener removes the second while the raise is under way, so 2 must already be
  // missing from this raise, yet the third listener must still be reached.
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  EXPECT_TRUE(event.RemoveListener(first));
  EXPECT_FALSE(event.RemoveListener(first));
  calls.clear();
  event.Invoke(false);
  EXPECT_EQ(calls, (std::vector<int>{-3}));
}

// The expected values lie on 8.25 - 8 * slider: 0.5 gives 4.25 and 1 gives 0.25. A slider of -2
// would give 24.25 unclamped, so 8.25 shows that it is held at 0.
TEST(FogThickness, FollowsTheSlider) {
  EXPECT_FLOAT_EQ(BackgroundToFogEffectController::ThicknessForSlider(0.5f), 4.25f);
  EXPECT_FLOAT_EQ(BackgroundToFogEffectController::ThicknessForSlider(0.0f), 8.25f);
  EXPECT_FLOAT_EQ(BackgroundToFogEffectController::ThicknessForSlider(1.0f), 0.25f);
  EXPECT_FLOAT_EQ(BackgroundToFogEffectController::ThicknessForSlider(-2.0f), 8.25f);
}

class DepthMapControls : public EngineFixture {
 protected:
  DepthMapControls() {
    engine.CreateScene("depth map");
    // A fixed step lets the tests measure sweeps in frames: 0.02 s is 1/200 of a four-second
    // sweep, or 0.005 of Transition per frame.
    engine.GetTime().SetFixedFrameTime(0.02f);
    SceneObject* o = Create("receiver");
    o->AddComponent<MeshFilter>();
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>());
    receiver = o->AddComponent<ShadowReceiverMesh>();
    controller = Create("controller")->AddComponent<Controller>();
    controller->BackgroundToDepthMapMaterial = material;
    controller->ShadowReceiver = receiver;
  }
  Material& ReceiverMaterial() { return *receiver->GetComponent<MeshRenderer>()->GetMaterial(); }
  bool ReceiverShown() { return receiver->GetComponent<MeshRenderer>()->Enabled(); }

  // Initialised before the constructor body runs, so the controller is handed a real material
  // there.
  std::shared_ptr<Material> material = std::make_shared<Material>();
  ShadowReceiverMesh* receiver = nullptr;
  Controller* controller = nullptr;
};

TEST_F(DepthMapControls, SceneStartSweepsToTheDepthMapInFourSeconds) {
  Create("scene")->AddComponent<DepthEffectSceneController>()->EffectController = controller;
  Frames(1);  // starts: the transition begins
  EXPECT_FLOAT_EQ(controller->CameraViewOpacity, 0.0f);
  EXPECT_FLOAT_EQ(controller->ApplyAntiAliasing(), 1.0f);
  Frames(100);  // 2 s of 0.02 s frames
  EXPECT_NEAR(controller->Transition, 0.5f, 0.006f);
  // The tolerance covers two frame steps of 0.005, where the 0.006 above covers one, so the
  // material may trail the controller by a frame.
  EXPECT_NEAR(material->GetFloat("_Transition"), 0.5f, 0.011f);
  EXPECT_FLOAT_EQ(material->GetFloat("_MaxVisualizationDistance"), 7.0f);
  // That makes 201 frames, one more than the sweep's 200, so rounding in the summed steps cannot
  // leave it just short of 1.
  Frames(101);
  EXPECT_FLOAT_EQ(controller->Transition, 1.0f);
  EXPECT_FALSE(controller->TransitionRunning());
  // 0.5 exactly goes back to the camera image; a second start flips anti-aliasing back.
  controller->Transition = 0.5f;
  controller->ToggleTransition();
  // The sweep back to the camera starts from the depth map's end, so Transition reads 1 here
  // instead of continuing from 0.5.
  EXPECT_FLOAT_EQ(controller->Transition, 1.0f);
  controller->StartTransitionToDepth();
  EXPECT_FLOAT_EQ(controller->ApplyAntiAliasing(), 0.0f);
}

TEST_F(DepthMapControls, OcclusionToggleFollowsTheSweep) {
  auto occluder = std::make_shared<Material>();
  auto* toggle = Create("toggle")->AddComponent<ToggleOcclusions>();
  toggle->Materials = {occluder};
  toggle->BackgroundEffect = controller;
  Frames(1);
  EXPECT_FLOAT_EQ(occluder->GetFloat("_OcclusionOffsetMeters"), 50.0f);
  EXPECT_FLOAT_EQ(receiver->MaximumMeshDistance, 0.0f);

  EXPECT_TRUE(toggle->Toggle());  // on: the receiver shows at once, materials occlude at the end
  EXPECT_EQ(ReceiverMaterial().GetInt("_ZWrite"), 1);
  EXPECT_TRUE(ReceiverShown());
  Frames(100);
  // Half of the sweep gives half of the 7 m range; one frame moves the distance by 0.035 m, which
  // the tolerance covers.
  EXPECT_NEAR(receiver->MaximumMeshDistance, 3.5f, 0.05f);
  EXPECT_FLOAT_EQ(occluder->GetFloat("_OcclusionOffsetMeters"), 50.0f);
  Frames(101);
  EXPECT_FLOAT_EQ(occluder->GetFloat("_OcclusionOffsetMeters"), 0.01f);
  EXPECT_EQ(ReceiverMaterial().GetInt("_ZWrite"), 0);

  EXPECT_FALSE(toggle->Toggle());  // off: materials stop at once, the receiver goes at the end
  EXPECT_FLOAT_EQ(occluder->GetFloat("_OcclusionOffsetMeters"), 50.0f);
  Frames(201);
  EXPECT_FALSE(ReceiverShown());

  // A sweep cut short by a plain transition leaves depth writes off.
  toggle->Toggle();
  // Ten frames are only a twentieth of the sweep, so the reset at its end cannot be what clears
  // _ZWrite.
  Frames(10);
  controller->StartTransitionToCamera();
  EXPECT_EQ(ReceiverMaterial().GetInt("_ZWrite"), 0);

  // The toggle goes: the event no longer calls it.
  engine.Destroy(&toggle->GetObject());
  Frames(1);
  // 7 is neither of the values the toggle writes (50 and 0.01), so a leftover listener would show
  // up as a changed offset.
  occluder->SetFloat("_OcclusionOffsetMeters", 7);
  controller->StartNoOcclusionEffect();
  Frames(1);
  EXPECT_FLOAT_EQ(occluder->GetFloat("_OcclusionOffsetMeters"), 7.0f);
  EXPECT_FALSE(controller->OcclusionChangedEvent.HasListeners());
}

TEST_F(DepthMapControls, SweepWithoutListenersLeavesTheReceiverAlone) {
  Frames(1);
  receiver->GetComponent<MeshRenderer>()->SetEnabled(false);
  controller->StartOcclusionEffect();
  Frames(50);
  // One second is a quarter of the sweep, about 1.75 of 7 m. The controller moves the mesh
  // distance by itself, while showing the receiver and turning on its depth writes need a listener
  // on the event.
  EXPECT_GT(receiver->MaximumMeshDistance, 1.0f);
  EXPECT_FALSE(ReceiverShown());
  EXPECT_EQ(ReceiverMaterial().GetInt("_ZWrite"), 0);
}

TEST_F(DepthMapControls, FogThicknessReachesTheMaterial) {
  auto fog = std::make_shared<Material>();
  SceneObject* sliderObject = Create("slider");
  auto* slider = sliderObject->AddComponent<Slider>();
  slider->Value = 0.5f;
  auto* controllerFog = Create("fog")->AddComponent<BackgroundToFogEffectController>();
  controllerFog->BackgroundToFogEffectMaterial = fog;
  controllerFog->UISlider = slider;
  Frames(1);
  EXPECT_FLOAT_EQ(fog->GetFloat("_FogThickness"), 4.25f);
  EXPECT_FLOAT_EQ(fog->GetFloat("_FogDistance"), 0.01f);
  // Nothing here notifies the controller of the new value, so it has to read the slider again
  // during the frame.
  slider->Value = 1;
  Frames(1);
  EXPECT_FLOAT_EQ(fog->GetFloat("_FogThickness"), 0.25f);
}

}  // namespace
}  // namespace kelvaron::testing
