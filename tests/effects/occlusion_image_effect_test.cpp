// The occlusion effect's logic: hand-over from the factory, strength fade, the command buffer it
// records and attaches, the depth texture hand-over and the final composite.
#include <gtest/gtest.h>

#include <cmath>

#include "core/log.hpp"
#include "depth/binding/depth_texture_controller.hpp"
#include "depth/binding/fake_ar_session.hpp"
#include "effects/recording_render_device.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"
#include "shared/occlusion_image_effect.hpp"
#include "shared/occlusion_image_effect_factory.hpp"

namespace kelvaron {
namespace {

// Checks the occlusion effect on a small engine whose AR session is a fake and whose render device
// records calls, so the tests read recorded commands, material values and blits, not pixels. A
// factory object, switched on after its settings are given, puts the effect on the tagged main
// camera and registers the effect's material with the depth controller. From there the tests step
// frames or call the effect directly, then look at what reached the material, the camera's command
// buffers, the device's globals and the session's listener count.
constexpr float kFrame = 1.0f / 60;

// Two passes are needed because the effect addresses both shaders by pass index: 0 builds the map
// and 1 composites, while the blur runs 0 and then 1.
std::shared_ptr<Shader> TwoPassShader(const std::string& name) {
  return Shader::FromSource(name,
                            "#pass A\n#fragment\nout vec4 c; void main() { c = vec4(1); }\n"
                            "#pass B\n#fragment\nout vec4 c; void main() { c = vec4(0); }\n");
}

// Each test gets a fresh engine, with session, device, camera and depth controller in place before
// a factory is added.
class OcclusionEffectTest : public ::testing::Test {
 protected:
  OcclusionEffectTest() {
    engine.CreateScene("test");
    engine.Provide<IArSession>(&session);
    engine.Provide<IRenderDevice>(&device);
    SceneObject* cameraObject = engine.CreateObject("AR Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<Camera>();
    // Starts with another flag set, so a test can see that the effect adds the depth flag and
    // keeps what was there.
    camera->DepthTextureMode = kDepthTextureMotionVectors;
    controller = engine.CreateObject("Depth")->AddComponent<DepthTextureController>();
  }
  // Shuts down while the session and device still exist. Members are destroyed in reverse order,
  // so without this the engine would go last and its components could reach fakes that are already
  // gone.
  ~OcclusionEffectTest() override { engine.Shutdown(); }

  // Returns a factory whose set-up has already run, so Effect() can be read at once. Without a
  // blur shader the effect publishes its map unblurred.
  OcclusionImageEffectFactory* AddFactory(bool blur) {
    SceneObject* object = engine.CreateObject("Occlusion");
    object->SetActive(false);  // settings first, as a scene file gives them
    auto* factory = object->AddComponent<OcclusionImageEffectFactory>();
    factory->OcclusionShader = TwoPassShader("occlusion");
    if (blur) factory->BlurShader = TwoPassShader("blur");
    // The hand-over test reads this value back from the effect's material.
    factory->OcclusionOffset = 0.25f;
    object->SetActive(true);
    return factory;
  }

  Engine engine;
  // Declared after the engine, which is given raw pointers to both fakes.
  testing::FakeArSession session;
  testing::RecordingRenderDevice device;
  Camera* camera = nullptr;
  DepthTextureController* controller = nullptr;
};

TEST_F(OcclusionEffectTest, FactoryHandsShadersAndOffsetOverBeforeTheEffectsSetUp) {
  auto* factory = AddFactory(true);
  OcclusionImageEffect* effect = factory->Effect();
  ASSERT_NE(effect, nullptr);
  // The effect lives on the camera's object, not on the factory's.
  EXPECT_EQ(effect, camera->GetComponent<OcclusionImageEffect>());
  const Material& m = *effect->OcclusionMaterial();
  EXPECT_EQ(m.GetShader(), factory->OcclusionShader.get());
  EXPECT_FLOAT_EQ(m.GetFloat("_OcclusionOffsetMeters"), 0.25f);
  EXPECT_FLOAT_EQ(m.GetFloat("_OcclusionTransparency"), 1.0f);
  EXPECT_FLOAT_EQ(m.GetFloat("_TransitionSize"), 0.1f);
  EXPECT_FLOAT_EQ(m.GetFloat("_MaximumOcclusionDistance"), 4.0f);
  EXPECT_FLOAT_EQ(m.GetFloat("_MaximumOcclusionDistanceTransition"), 0.3f);
  ASSERT_TRUE(effect->BlurMaterial());
  EXPECT_EQ(effect->BlurMaterial()->GetShader(), factory->BlurShader.get());
  EXPECT_EQ(camera->DepthTextureMode, kDepthTextureMotionVectors | kDepthTextureDepth);
  // One entry, so the controller binds its depth texture to this material once.
  ASSERT_EQ(controller->Materials.size(), 1u);
  EXPECT_EQ(controller->Materials[0], effect->OcclusionMaterial());

  // The controller binds its texture to the effect's material when it starts.
  engine.Step(kFrame);
  EXPECT_EQ(m.GetTexture("_CurrentDepthTexture"), controller->DepthTexture());
}

TEST_F(OcclusionEffectTest, FactoryWithoutACameraLogsAndDisablesItself) {
  // The camera itself remains; removing its tag is enough for the factory not to find it.
  camera->GetObject().SetTag("Untagged");
  // Capturing starts before the factory is added, because the message is logged while its object
  // is being activated.
  LogCapture log;
  auto* factory = AddFactory(false);
  EXPECT_TRUE(log.Contains("No camera found to apply the occlusion image effect."));
  EXPECT_FALSE(factory->Enabled());
  EXPECT_EQ(camera->GetComponent<OcclusionImageEffect>(), nullptr);
  // The setters find no effect and do nothing.
  factory->SetOcclusionEnabled(false);
  factory->SetWorldTransparency(0.5f);
  factory->SetProximityBlending(0.5f);
  factory->SetEdgeBlending(5);
  factory->SetDepthTexture(std::make_shared<Texture2D>());
}

TEST_F(OcclusionEffectTest, StrengthFadesOutAndInWithinZeroAndTheTarget) {
  auto* factory = AddFactory(false);
  OcclusionImageEffect& effect = *factory->Effect();
  engine.Step(kFrame);
  EXPECT_FLOAT_EQ(effect.CurrentOcclusionTransparency(), 1.0f);

  // Each frame of 1/60 s at velocity 4 removes 1/15 of what is left.
  factory->SetOcclusionEnabled(false);
  // The fade is geometric: after 30 frames (14/15)^30, about 0.126, is left, so it approaches 0
  // without reaching it here.
  float expected = 1;
  for (int i = 0; i < 30; ++i) {
    engine.Step(kFrame);
    expected *= 14.0f / 15.0f;
    ASSERT_NEAR(effect.CurrentOcclusionTransparency(), expected, 1e-5f) << "frame " << i;
  }
  EXPECT_FLOAT_EQ(effect.OcclusionMaterial()->GetFloat("_OcclusionTransparency"),
                  effect.CurrentOcclusionTransparency());

  // Re-enabling fades back in, never past the target.
  factory->SetOcclusionEnabled(true);
  engine.Step(kFrame);
  // One frame closes 1/15 of the gap to 1: from about 0.126 to about 0.184.
  const float afterOne = effect.CurrentOcclusionTransparency();
  EXPECT_GT(afterOne, expected);
  EXPECT_LT(afterOne, 1.0f);

  // A lowered target applies at once; a raised one fades.
  for (int i = 0; i < 600; ++i) engine.Step(kFrame);
  // Compared with a tolerance, since the fade comes ever closer to the target by a fraction of the
  // remaining gap.
  EXPECT_NEAR(effect.CurrentOcclusionTransparency(), 1.0f, 1e-5f);
  // The target is also the upper limit, so the strength is cut to 0.3 in one frame, where fading
  // would give about 0.953.
  factory->SetWorldTransparency(0.3f);
  engine.Step(kFrame);
  EXPECT_FLOAT_EQ(effect.CurrentOcclusionTransparency(), 0.3f);
  factory->SetWorldTransparency(0.9f);
  engine.Step(kFrame);
  // The gap from 0.3 to 0.9 is 0.6, and a fifteenth of it brings the first frame to 0.34.
  EXPECT_NEAR(effect.CurrentOcclusionTransparency(), 0.3f + 0.6f / 15.0f, 1e-5f);
}

TEST(OcclusionStrength, StepClampsOvershootAndBadTargets) {
  // The expected values follow current + (target - current) * velocity * dt, held between 0 and
  // maximum. With 0.01, 0, 1 and 4 that gives -0.03, held at 0; with 0.5, 1, 1 and 4 it gives 2.5,
  // held at 1. For a maximum of -2 the lower bound of 0 wins.
  struct Case {
    float current, target, dt, velocity, maximum, expected;
  };
  for (const Case c : {
           Case{1, 0, 1.0f / 60, 4, 1, 14.0f / 15},
           Case{0.01f, 0, 1, 4, 1, 0},  // a long frame overshoots below 0
           Case{0.5f, 1, 1, 4, 1, 1},   // and above the target
           Case{1, 0.3f, 1.0f / 60, 4, 0.3f, 0.3f},
           Case{0.5f, -2, 1.0f / 60, 4, -2, 0},  // a negative strength means none
           Case{0.2f, 0.2f, 1.0f / 60, 4, 0.2f, 0.2f},
       }) {
    EXPECT_NEAR(
        OcclusionImageEffect::StepStrength(c.current, c.target, c.dt, c.velocity, c.maximum),
        c.expected, 1e-6f)
        << c.current << " -> " << c.target;
  }
}

// Comparing shared pointers shows that the same buffer object is attached again after each
// disable, not a rebuilt copy.
TEST_F(OcclusionEffectTest, CommandBufferIsAttachedOncePerEventAcrossDisableAndEnable) {
  OcclusionImageEffect& effect = *AddFactory(true)->Effect();
  auto buffer = effect.GetCommandBuffer();
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->Name(), "Auxilary occlusion textures");
  for (int round = 0; round < 3; ++round) {
    for (CameraEvent e : {CameraEvent::AfterForwardOpaque, CameraEvent::AfterGBuffer})
      ASSERT_EQ(camera->GetCommandBuffers(e), std::vector<std::shared_ptr<CommandBuffer>>{buffer});
    // One attachment for each of the two camera events.
    EXPECT_EQ(camera->CommandBufferCount(), 2);
    EXPECT_EQ(session.ListenerCount(), 1);
    effect.SetEnabled(false);
    // Disabling must undo both the attachments and the session subscription, or they would pile up
    // over the rounds.
    EXPECT_EQ(camera->CommandBufferCount(), 0);
    EXPECT_EQ(session.ListenerCount(), 0);
    effect.SetEnabled(true);
    // The checks at the top of the next round see the result of this extra call.
    effect.OnEnable();  // a second enable notification must not attach twice either
  }
}

TEST_F(OcclusionEffectTest, CommandBufferBuildsTheMapAndPublishesItBlurredOrNot) {
  using CB = CommandBuffer;
  const int map = PropertyToId("_OcclusionMap");
  const int blurred = PropertyToId("_OcclusionMapBlurred");
  {
    OcclusionImageEffect& effect = *AddFactory(false)->Effect();
    const auto& cmds = effect.GetCommandBuffer()->Commands();
    // The order matters: allocate the map, draw into it, then publish it. std::get throws if a
    // command is of another kind than expected.
    ASSERT_EQ(cmds.size(), 3u);
    const auto& rt = std::get<CB::GetTemporaryRTCommand>(cmds[0]);
    EXPECT_EQ(rt.id, map);
    // A negative size is a fraction of the camera's: -1 is full size, -2 half and -4 a quarter
    // along each side.
    EXPECT_EQ(rt.width, -1);
    EXPECT_EQ(rt.height, -1);
    EXPECT_EQ(rt.depthBits, 0);
    EXPECT_EQ(rt.filter, FilterMode::Bilinear);
    const auto& blit = std::get<CB::BlitCommand>(cmds[1]);
    EXPECT_EQ(blit.source.GetKind(), RenderTargetIdentifier::Kind::CameraTarget);
    EXPECT_EQ(blit.destination.Id(), map);
    EXPECT_EQ(blit.material, effect.OcclusionMaterial());
    EXPECT_EQ(blit.pass, 0);
    const auto& global = std::get<CB::SetGlobalTextureCommand>(cmds[2]);
    EXPECT_EQ(global.id, blurred);
    EXPECT_EQ(global.texture.Id(), map) << "without blur the map itself is published";
    // This destroys the camera's object, since the effect sits on it, so the second half needs a
    // new tagged camera before it adds a factory.
    engine.Destroy(&effect.GetObject());
    engine.Step(kFrame);
  }
  camera = engine.CreateObject("Camera 2")->AddComponent<Camera>();
  camera->GetObject().SetTag("MainCamera");
  OcclusionImageEffect* effect = nullptr;
  // Switches off the first half's factory, leaving the new one to serve the second camera.
  for (auto* e : engine.FindObjectsOfType<OcclusionImageEffectFactory>()) e->SetEnabled(false);
  effect = AddFactory(true)->Effect();
  ASSERT_EQ(effect->GetObject().Name(), "Camera 2");
  const auto& cmds = effect->GetCommandBuffer()->Commands();
  // Blurring adds four commands to the three above: two more temporary textures and two blits, map
  // to temporary and temporary to blurred map.
  ASSERT_EQ(cmds.size(), 7u);
  const auto& reducedMap = std::get<CB::GetTemporaryRTCommand>(cmds[0]);
  EXPECT_EQ(reducedMap.id, map);
  EXPECT_EQ(reducedMap.width, -4) << "blurred, the map is made at half the blurred map's size";
  EXPECT_EQ(reducedMap.height, -4);
  const auto& temp = std::get<CB::GetTemporaryRTCommand>(cmds[2]);
  EXPECT_EQ(temp.id, PropertyToId("_TempTexture"));
  EXPECT_EQ(temp.width, -4);
  const auto& small = std::get<CB::GetTemporaryRTCommand>(cmds[3]);
  EXPECT_EQ(small.id, blurred);
  EXPECT_EQ(small.width, -4) << "reduced, the blurred map stays at the map's size";
  EXPECT_EQ(small.height, -4);
  const auto& first = std::get<CB::BlitCommand>(cmds[4]);
  EXPECT_EQ(first.source.Id(), map);
  EXPECT_EQ(first.destination.Id(), PropertyToId("_TempTexture"));
  EXPECT_EQ(first.material, effect->BlurMaterial());
  EXPECT_EQ(first.pass, 0);
  const auto& second = std::get<CB::BlitCommand>(cmds[5]);
  EXPECT_EQ(second.source.Id(), PropertyToId("_TempTexture"));
  EXPECT_EQ(second.destination.Id(), blurred);
  EXPECT_EQ(second.pass, 1);
  const auto& published = std::get<CB::SetGlobalTextureCommand>(cmds[6]);
  EXPECT_EQ(published.id, blurred);
  // The blurred texture is published under its own id, so shaders read one name with or without
  // blur.
  EXPECT_EQ(published.texture.Id(), blurred);

  // Asked for full size, the next frame rebuilds the buffer with the map and the first blur
  // pass at the camera's size, and the camera runs only the new buffer.
  effect->FullSizeOcclusionMap = true;
  engine.Step(kFrame);
  // Fetched again because the effect now holds a new buffer, and the earlier reference belongs to
  // the old one.
  const auto& full = effect->GetCommandBuffer()->Commands();
  ASSERT_EQ(full.size(), 7u);
  EXPECT_EQ(std::get<CB::GetTemporaryRTCommand>(full[0]).width, -1);
  EXPECT_EQ(std::get<CB::GetTemporaryRTCommand>(full[2]).width, -1);
  EXPECT_EQ(std::get<CB::GetTemporaryRTCommand>(full[3]).width, -2)
      << "camera size divided by BlurDownsample";
  // Still one per event: a rebuild that left the old buffer attached would give 4.
  EXPECT_EQ(camera->CommandBufferCount(), 2);
}

TEST_F(OcclusionEffectTest, BlurSizeIsPublishedDividedByTheDownsample) {
  auto* factory = AddFactory(true);
  engine.Step(kFrame);
  // The fallback of -1 makes a global that was never published fail the check.
  EXPECT_FLOAT_EQ(device.Globals().GetFloat(PropertyToId("_BlurSize")).value_or(-1), 10.0f);
  factory->SetEdgeBlending(5);
  factory->Effect()->BlurDownsample = 4;
  engine.Step(kFrame);
  // 5 / 4 = 1.25; both settings changed after set-up, so the value must be worked out again in a
  // later frame.
  EXPECT_FLOAT_EQ(device.Globals().GetFloat(PropertyToId("_BlurSize")).value_or(-1), 1.25f);
}

TEST_F(OcclusionEffectTest, SetDepthTextureTakesTheMaterialFromTheController) {
  auto* factory = AddFactory(false);
  // Lets the controller start and bind its own texture first, so the hand-over has something to
  // replace.
  engine.Step(kFrame);
  auto own = std::make_shared<RenderTexture>(8, 8, TextureFormat::RFloat, false);
  factory->SetDepthTexture(own);
  EXPECT_TRUE(controller->Materials.empty());
  EXPECT_EQ(factory->Effect()->OcclusionMaterial()->GetTexture("_CurrentDepthTexture"), own);
  // Gives the controller another chance to bind; the material is no longer in its list, so the
  // caller's texture must stay.
  controller->Attach();
  engine.Step(kFrame);
  EXPECT_EQ(factory->Effect()->OcclusionMaterial()->GetTexture("_CurrentDepthTexture"), own);
}

TEST_F(OcclusionEffectTest, CompositeRunsOnlyWhileTheSessionIsEnabled) {
  // Disabled before the effect exists, so the effect starts with the session off.
  session.SetEnabled(false);
  OcclusionImageEffect& effect = *AddFactory(false)->Effect();
  RenderTexture source(4, 4), destination(4, 4);
  EXPECT_FALSE(effect.SessionEnabled());
  effect.OnRenderImage(source, destination);
  ASSERT_EQ(device.Blits.size(), 1u);
  EXPECT_EQ(device.Blits[0].material, nullptr) << "passes the image through unoccluded";
  EXPECT_EQ(device.Blits[0].destination, &destination);

  session.SetEnabled(true);
  // The effect has to follow a change made while it is already enabled.
  EXPECT_TRUE(effect.SessionEnabled());
  effect.OnRenderImage(source, destination);
  ASSERT_EQ(device.Blits.size(), 2u);
  EXPECT_EQ(device.Blits[1].source, &source);
  EXPECT_EQ(device.Blits[1].destination, &destination);
  EXPECT_EQ(device.Blits[1].material, effect.OcclusionMaterial().get());
  // Pass 1 composites the final image; pass 0 of the same material builds the map in the command
  // buffer.
  EXPECT_EQ(device.Blits[1].pass, 1);

  // A session already running when the effect is enabled counts as enabled.
  effect.SetEnabled(false);
  // The session does not change state here, so the effect must read its current state and not wait
  // for a notification.
  effect.SetEnabled(true);
  EXPECT_TRUE(effect.SessionEnabled());
}

TEST_F(OcclusionEffectTest, WithoutADepthTextureControllerTheEffectSaysSo) {
  // Must come before the factory is added, as the effect looks for a controller during set-up. The
  // fixture's pointer is not valid after this.
  engine.Destroy(&controller->GetObject());  // outside a frame: at once
  LogCapture log;
  OcclusionImageEffect& effect = *AddFactory(false)->Effect();
  EXPECT_TRUE(log.Contains("needs a DepthTextureController"));
  // The missing controller is reported, but set-up still goes on to build the command buffer.
  EXPECT_TRUE(effect.GetCommandBuffer());
}

}  // namespace
}  // namespace kelvaron
