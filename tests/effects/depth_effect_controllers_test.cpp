// The depth-effect controllers' own rules, without depth or a GPU: the depth range scan, mode
// cycling, the aperture's greyscale flash, the touch band, clamped light arrays, the drawer's
// fades, and the mipmap blur's camera set-up put back when it goes.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/depth_motion_lights_controller.hpp"
#include "effects/depth_of_field_effect_controller.hpp"
#include "effects/depth_range_scan.hpp"
#include "effects/lights_drawer.hpp"
#include "effects/mipmap_blur_effect_controller.hpp"
#include "effects/mipmap_blur_pre_post_render.hpp"
#include "effects/points_relighting_controller.hpp"
#include "effects/recording_render_device.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/light.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_settings.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/event_system.hpp"
#include "interaction/avatar_source.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::testing {
namespace {

TEST(DepthRangeScanTest, SamplesEveryFourthPixelAndSurvivesMissingDepth) {
  std::vector<std::int16_t> depth(160 * 120, 2000);
  // Row 4, column 8 lies on the grid of every fourth pixel, so the scan must find this maximum.
  depth[4 * 160 + 8] = 3500;
  auto range = ScanDepthRange(depth, 160, 120, 4);
  ASSERT_TRUE(range);
  // 160 / 4 = 40 columns and 120 / 4 = 30 rows make 1200 samples.
  EXPECT_EQ(range->samples, 40 * 30);
  EXPECT_EQ(range->min, 2000);
  EXPECT_EQ(range->max, 3500);
  // Row 8, column 12 is on the grid. A hole is not skipped: its 0 becomes the reported minimum, so
  // callers must expect a minimum of 0 when depth is missing.
  depth[8 * 160 + 12] = 0;  // a hole at a sampled pixel
  depth[1] = 0;             // and one between samples
  range = ScanDepthRange(depth, 160, 120, 4);
  EXPECT_EQ(range->min, 0);
  EXPECT_EQ(range->max, 3500);
  EXPECT_FALSE(ScanDepthRange({}, 160, 120, 4)) << "no depth image yet";
  // 100 values cannot cover 160 * 120 = 19200 pixels, so the scan returns no range instead of
  // reading past the end.
  EXPECT_FALSE(ScanDepthRange(std::vector<std::int16_t>(100, 1), 160, 120, 4)) << "short array";
  EXPECT_FALSE(ScanDepthRange(depth, 0, 120, 4));
}

// Adds a main camera, a 1080 by 2340 screen and a device that records blits, so a test can inspect
// what would have been drawn without a GPU.
class DepthEffectControllersTest : public EngineFixture {
 protected:
  DepthEffectControllersTest() {
    engine.Provide<IRenderDevice>(&device);
    engine.GetInput().SetScreenSize(1080, 2340);
    SceneObject* cameraObject = Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<Camera>();
  }
  // Replaces the whole touch list; finger i gets id i and the Began phase. Tests that need the
  // touch handled at once call Update() themselves. The struct is written as kelvaron::Touch
  // because this method hides its name.
  void Touch(std::vector<Vec2> fingers) {
    std::vector<kelvaron::Touch> touches;
    for (std::size_t i = 0; i < fingers.size(); ++i)
      touches.push_back({int(i), fingers[i], {}, TouchPhase::Began});
    engine.GetInput().SetTouches(touches);
  }

  RecordingRenderDevice device;
  Camera* camera = nullptr;
  std::shared_ptr<Material> material = std::make_shared<Material>();
};

TEST_F(DepthEffectControllersTest, ModesWrapApertureGreysBrieflyAndTouchesOutsideTheBandAreIgnored) {
  auto* dof = Create("DoF")->AddComponent<DepthOfFieldEffectController>();
  dof->DepthOfFieldMaterial = material;
  Frames(1);
  EXPECT_EQ(dof->RenderMode(), 2) << "starts focusing on the projected point";
  // The mode goes from 2 to 3 to 4, and the next switch wraps to 0, so there are five modes.
  for (int i = 0; i < 2; ++i) dof->SwitchToNextDepthOfFieldMode();
  EXPECT_EQ(dof->RenderMode(), 4);
  dof->SwitchToNextDepthOfFieldMode();
  EXPECT_EQ(dof->RenderMode(), 0) << "CameraImage wraps to FocusOnWorldAnchor";
  // The controller is already at 0, but no frame has run since the switches, so the material still
  // holds the 2 written during the first frame.
  EXPECT_EQ(material->GetInt("_RenderMode"), 2) << "the material follows in the next shader update";
  EXPECT_EQ(material->GetVector("_AspectRatio"), Vec4(2, 1, 0, 0)) << "2340 / 1080 as integers";

  // Setting the value already in force must not start the greyscale flash; the change to 0.5 does.
  dof->ChangeAperture(0.9f);  // the current value
  EXPECT_FALSE(dof->GreyscalePeripheral);
  dof->ChangeAperture(0.5f);
  EXPECT_TRUE(dof->GreyscalePeripheral);
  Frames(10);
  EXPECT_TRUE(dof->GreyscalePeripheral) << "within half a second";
  // The count is now 30 frames since the change. At the 50 frames a second that the motion-lights
  // test counts on, that is 0.6 s, past the half second; the earlier check came at 0.2 s.
  Frames(20);
  EXPECT_FALSE(dof->GreyscalePeripheral);
  EXPECT_EQ(material->GetFloat("_Aperture"), 0.5f);

  dof->SetRenderMode(DepthBlurController::kFocusOnScreenPoint);
  struct Case {
    float y;
    bool accepted;
  } cases[] = {{0.2f * 2340, true}, {0.2f * 2340 - 1, false}, {0.8f * 2340, true}, {0.8f * 2340 + 1, false}};
  for (const Case& c : cases) {
    // Puts the anchor at x = 100 / 1080, about 0.09, before each case. An anchor at 540 / 1080 =
    // 0.5 can then come from the second touch alone, not from an accepted touch in an earlier
    // case.
    Touch({{100, 1170}});
    dof->Update();  // the anchor starts at a known touch
    Touch({{540, c.y}});
    dof->Update();
    EXPECT_EQ(dof->ScreenAnchorPosition().x == 0.5f, c.accepted) << "touch at y " << c.y;
  }
}

TEST_F(DepthEffectControllersTest, WorldAnchorWithEqualDepthBoundsStaysFinite) {
  // Equal bounds make the depth range 2 - 2 = 0, which cannot be divided by. The anchor's z is
  // expected to fall back to 0 instead of becoming infinite or NaN, which would then reach the
  // shader.
  material->SetFloat("_NormalizedDepthMin", 2);
  material->SetFloat("_NormalizedDepthMax", 2);
  auto* dof = Create("DoF")->AddComponent<DepthOfFieldEffectController>();
  dof->DepthOfFieldMaterial = material;
  Frames(1);
  dof->SetRenderMode(DepthBlurController::kFocusOnWorldAnchor);
  Touch({{540, 1170}});
  dof->Update();
  EXPECT_TRUE(std::isfinite(dof->ScreenAnchorPosition().z));
  EXPECT_EQ(dof->ScreenAnchorPosition().z, 0.0f);
}

TEST_F(DepthEffectControllersTest, MipmapBlurCyclesThreeModesAndPutsTheCameraBackWhenItGoes) {
  // These settings differ from the ones the blur applies, so the checks at the end can tell a real
  // restore from values that were never changed.
  camera->AllowHdr = true;
  camera->DepthTextureMode = kDepthTextureDepthNormals;
  auto own = std::make_shared<RenderTexture>(64, 32);
  camera->SetTargetTexture(own);
  RenderSettings::SetAntiAliasing(4);

  auto* blur = Create("Blur")->AddComponent<MipmapBlurEffectController>();
  blur->MipmapBlurMaterial = material;
  Frames(2);
  auto* render = camera->GetComponent<MipmapBlurPrePostRender>();
  ASSERT_NE(render, nullptr);
  EXPECT_EQ(render->BlurMaterial, material) << "the frame is drawn through the driven material";
  EXPECT_FALSE(camera->AllowHdr);
  EXPECT_EQ(camera->DepthTextureMode, kDepthTextureDepth);
  EXPECT_EQ(RenderSettings::AntiAliasing(), 1);
  ASSERT_NE(render->RenderTarget(), nullptr);
  EXPECT_TRUE(render->RenderTarget()->HasMipmaps());

  // The render hooks are called by hand in their usual order. The first swaps the camera onto the
  // mip-mapped target, sized like the camera's own 64 by 32 texture; the second puts that texture
  // back and blits the frame into it through the blur material.
  render->OnPreRender();
  EXPECT_EQ(camera->TargetTexture(), render->RenderTarget().get());
  EXPECT_EQ(render->RenderTarget()->Width(), 64) << "follows what it is drawn onto";
  render->OnPostRender();
  EXPECT_EQ(camera->TargetTexture(), own.get());
  ASSERT_FALSE(device.Blits.empty());
  EXPECT_EQ(device.Blits.back().material, material.get());
  EXPECT_EQ(device.Blits.back().destination, own.get());

  for (int i = 0; i < 3; ++i) blur->SwitchToNextDepthOfFieldMode();
  EXPECT_EQ(blur->RenderMode(), 2) << "three modes";

  // A weak pointer watches the texture without keeping it alive, so it expires once the last owner
  // lets go.
  std::weak_ptr<RenderTexture> frame = render->RenderTarget();
  render->OnPreRender();  // gone in the middle of a render: the target still goes back
  engine.Destroy(&blur->GetObject());
  // The checks wait one frame after Destroy, and from here on the raw render pointer must not be
  // used.
  Frames(1);
  EXPECT_EQ(camera->GetComponent<MipmapBlurPrePostRender>(), nullptr);
  EXPECT_EQ(camera->TargetTexture(), own.get());
  EXPECT_TRUE(camera->AllowHdr);
  EXPECT_EQ(camera->DepthTextureMode, kDepthTextureDepthNormals);
  EXPECT_EQ(RenderSettings::AntiAliasing(), 4);
  EXPECT_TRUE(frame.expired()) << "the mip-mapped frame is freed";
  // Anti-aliasing is a static setting that outlives this fixture, so it is set to 1 for the tests
  // that follow.
  RenderSettings::SetAntiAliasing(1);
}

TEST_F(DepthEffectControllersTest, PointLightsBeyondThreeAreLeftOutWithOneWarning) {
  auto* relight = Create("Relight")->AddComponent<PointsRelightingController>();
  relight->RelitMaterial = material;
  // The intensities are 1, 2, 3 and 4. The first three reach the material in list order and the
  // fourth is dropped, with one warning over three frames.
  for (int i = 0; i < 4; ++i) {
    SceneObject* light = Create("Light " + std::to_string(i));
    light->AddComponent<Light>()->Intensity = 1.0f + float(i);
    relight->PointLights.push_back(light);
  }
  Frames(3);
  EXPECT_EQ(log.Count("at most 3 point lights"), 1);
  EXPECT_EQ(material->GetFloatArray("_PointLightIntensities"), (std::vector<float>{1, 2, 3}));

  relight->PointLights.resize(2);
  auto* two = Create("Two")->AddComponent<PointsRelightingController>();
  // The second controller shares the lights but gets its own material, so the first, which is
  // still in the scene, cannot write into the arrays checked below.
  two->RelitMaterial = std::make_shared<Material>();
  two->PointLights = relight->PointLights;
  Frames(1);
  // Two lights still fill an array of three: the unused slot gets intensity 0 and a zero position,
  // so no stale light is left in it.
  EXPECT_EQ(two->RelitMaterial->GetFloatArray("_PointLightIntensities"), (std::vector<float>{1, 2, 0}));
  EXPECT_EQ(two->RelitMaterial->GetVectorArray("_PointLightPositions")[2], Vec4(0.0f));
  // The ratio is again whole numbers, 2340 / 1080 = 2, but the components are in the opposite
  // order to the (2, 1) of the depth-of-field controller.
  EXPECT_EQ(two->RelitMaterial->GetVector("_AspectRatio"), Vec4(1, 2, 0, 0));

  two->SetColorDepthModeEnabled(false);
  two->SwitchMode();
  two->SwitchMode();
  EXPECT_EQ(two->Mode(), PointsRelightingController::RelightingMode::LightsFollowScreenCenter);
}

TEST_F(DepthEffectControllersTest, DrawerIgnoresRequestsWhileFadingAndClosesOnTouchesElsewhere) {
  Create("Events")->AddComponent<EventSystem>();
  SceneObject* panel = Create("Drawer");
  auto* group = panel->AddComponent<CanvasGroup>();
  group->Alpha = 0;
  SceneObject* control = Create("Only control");  // fewer than five children
  control->GetTransform().SetParent(&panel->GetTransform());
  auto* drawer = Create("Drawer toggle")->AddComponent<LightsDrawer>();
  drawer->LightsDrawerObject = panel;
  drawer->FadeCurve = AnimationCurve::Linear(0, 0, 1, 1);
  Frames(1);

  drawer->ToggleLightsDrawer(true);
  // Two frames leave the fade-in under way, which the next request needs in order to be refused.
  Frames(2);
  EXPECT_TRUE(drawer->IsFading());
  drawer->ToggleLightsDrawer(false);  // ignored: the fade-in runs on
  Frames(20);
  // The close request was dropped and not queued: twenty frames later the drawer is open at full
  // alpha.
  EXPECT_TRUE(drawer->IsDrawerOpen());
  EXPECT_FLOAT_EQ(group->Alpha, 1.0f);
  EXPECT_TRUE(group->Interactable);

  // The selected object is a child of the panel, so the touch at (10, 10) counts as using the
  // drawer.
  EventSystem::Current(engine)->SetSelectedObject(control);
  Touch({{10, 10}});
  drawer->Update();
  EXPECT_TRUE(drawer->IsDrawerOpen()) << "a touch on one of the drawer's controls";
  // The touch stays the same and just the selection is cleared, so this is what makes the next
  // Update start closing the drawer.
  EventSystem::Current(engine)->SetSelectedObject(nullptr);
  drawer->Update();
  engine.GetInput().SetTouches({});
  Frames(20);
  EXPECT_FALSE(drawer->IsDrawerOpen());
  EXPECT_FLOAT_EQ(group->Alpha, 0.0f);
  EXPECT_FALSE(group->Interactable);
}

// The avatar's scene controller as the motion lights see it.
class FakeAvatarController : public Component, public AvatarSource {
 public:
  // Stays empty until a test assigns it, which lets the lights find a controller that has no
  // avatar yet.
  Ref<SceneObject> Avatar;
  SceneObject* AvatarObject() const override { return Avatar.Get(); }
};

TEST_F(DepthEffectControllersTest, MotionLightsFadeInGlideUpAndLogOnce) {
  auto* lights = Create("Lights")->AddComponent<DepthMotionLightsController>();
  lights->MotionLightsMaterial = material;
  Frames(1);
  lights->EnableLights(true);
  EXPECT_TRUE(log.Contains("Avatar scene controller is not set."));
  auto* controller = Create("Avatar scene")->AddComponent<FakeAvatarController>();
  lights->AvatarSceneController = controller;
  // Clears the first message, so the next check sees just what the second EnableLights call logs.
  log.Clear();
  lights->EnableLights(true);
  EXPECT_TRUE(log.Contains("Avatar is not set."));
  SceneObject* avatar = Create("Andy");
  avatar->GetTransform().SetPosition({1, 0, 2});
  controller->Avatar = avatar;

  // From here the log is not cleared again, so the counts of 1 further down cover the whole run of
  // frames.
  log.Clear();
  lights->EnableLights(false);
  EXPECT_EQ(log.Count("Lights enabled."), 1);
  EXPECT_FALSE(lights->Enabled());
  lights->EnableLights(true);
  ASSERT_TRUE(lights->IsActiveAndEnabled());
  Frames(1);
  EXPECT_EQ(lights->GlobalAlphaValue(), 0.0f) << "dark for the first second";
  const Vec3 source = lights->SunPosition();
  // The light starts at an offset of (0, 0.25, -0.4) from the avatar at (1, 0, 2).
  EXPECT_NEAR(glm::distance(source, Vec3(1, 0.25f, 1.6f)), 0, 1e-4f);
  Frames(49);  // one second
  EXPECT_EQ(lights->GlobalAlphaValue(), 0.0f);
  // 1 + 49 + 51 = 101 frames, or 2.02 s at 50 frames a second. The alpha is still 0 after the
  // first second and has reached 1 here.
  Frames(51);  // past two seconds
  EXPECT_EQ(lights->GlobalAlphaValue(), 1.0f);
  EXPECT_GT(lights->SunPosition().y, source.y) << "gliding up towards the point above the avatar";
  EXPECT_EQ(log.Count("Lights anchor set."), 1) << "once, not every frame";
  EXPECT_EQ(log.Count("Lights initialized in update."), 1);
  EXPECT_NE(camera->GetComponent<ImageEffectRelay>(), nullptr);
  lights->EnableLights(false);
  // The relay is looked up after one more frame, so its removal has time to take effect.
  Frames(1);
  EXPECT_EQ(camera->GetComponent<ImageEffectRelay>(), nullptr) << "disabled lights leave the camera";
  EXPECT_EQ(camera->DepthTextureMode, kDepthTextureNone);
}

}  // namespace
}  // namespace kelvaron::testing
