// The camera background providers: which renderer they take, the command buffer they record and
// where they attach it, and the demo renderer's material swap and shader values.
#include <gtest/gtest.h>

#include "backends/vimbra/background/demo_ar_background_renderer.hpp"
#include "backends/vimbra/background/vimbra_background_renderer.hpp"
#include "core/log.hpp"
#include "depth/background/ar_background_material_replacer.hpp"
#include "depth/background/background_texture_provider.hpp"
#include "depth/background/demo_background_provider.hpp"
#include "depth/background/depth_background_renderer_controller.hpp"
#include "depth/binding/fake_ar_session.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/material.hpp"

namespace kelvaron {
namespace {

constexpr float kFrame = 1.0f / 60;
using CB = CommandBuffer;

// The fixture adds no background renderer, so each test picks which kinds exist and in what order
// they join the camera before a provider looks for one.
class BackgroundProvidersTest : public ::testing::Test {
 protected:
  BackgroundProvidersTest() {
    engine.CreateScene("test");
    engine.Provide<IArSession>(&session);
    cameraObject = engine.CreateObject("AR Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<Camera>();
  }
  // Shuts the engine down while `session` still lives: members are destroyed in reverse order, so
  // `session` goes before `engine`, which was given its address.
  ~BackgroundProvidersTest() override { engine.Shutdown(); }

  // Buffers the providers attached, at every event (the demo background renderer has its own).
  int ProviderBuffers() const {
    // Counts attachments, not buffers: one buffer attached at two events gives 2. The loop needs
    // the event enum to run without gaps from 0 to AfterEverything.
    int n = 0;
    for (int e = 0; e <= static_cast<int>(CameraEvent::AfterEverything); ++e)
      for (auto& b : camera->GetCommandBuffers(static_cast<CameraEvent>(e)))
        n += b->Name() == "Camera texture";
    return n;
  }
  int CountAt(CameraEvent event, const std::shared_ptr<CommandBuffer>& buffer) const {
    // Compares pointers, not names, so a second attachment of the same buffer at this event gives
    // 2, and a newly recorded buffer in its place gives 0.
    int n = 0;
    for (auto& b : camera->GetCommandBuffers(event)) n += b == buffer;
    return n;
  }
  // The recorded buffer: a temporary target of the camera's size published as the background
  // texture, with a copy through `material` in between when there is one.
  static void ExpectCameraTextureBuffer(const CommandBuffer& buffer, const Material* material) {
    const int id = PropertyToId("_BackgroundTexture");
    EXPECT_EQ(buffer.Name(), "Camera texture");
    const auto& cmds = buffer.Commands();
    // Three commands with a material, two without. ASSERT returns from this helper only, so the
    // calling test goes on, but a wrong count never reaches the indexing below.
    ASSERT_EQ(cmds.size(), material ? 3u : 2u);
    // std::get throws when the variant holds another command type, so these lookups also check the
    // order: target first, copy second, publishing last.
    const auto& rt = std::get<CB::GetTemporaryRTCommand>(cmds.front());
    EXPECT_EQ(rt.id, id);
    EXPECT_EQ(rt.width, -1);
    EXPECT_EQ(rt.height, -1);
    EXPECT_EQ(rt.depthBits, 0);
    EXPECT_EQ(rt.filter, FilterMode::Bilinear);
    if (material) {
      const auto& blit = std::get<CB::BlitCommand>(cmds[1]);
      EXPECT_EQ(blit.source.GetTexture(), material->MainTexture().get());
      // Without this check the previous line would also pass when both textures are null.
      EXPECT_NE(blit.source.GetTexture(), nullptr);
      EXPECT_EQ(blit.destination.Id(), id);
      EXPECT_EQ(blit.material.get(), material);
    }
    const auto& global = std::get<CB::SetGlobalTextureCommand>(cmds.back());
    EXPECT_EQ(global.id, id);
    EXPECT_EQ(global.texture.Id(), id);
  }

  Engine engine;
  testing::FakeArSession session;
  SceneObject* cameraObject = nullptr;
  Camera* camera = nullptr;
};

// No frame is stepped here, so the provider has to find the renderer, record and attach while it
// is being added; the renderer therefore comes first.
TEST_F(BackgroundProvidersTest, ProviderCopiesAfterOpaqueOncePerPointAcrossDisableAndEnable) {
  auto* renderer = cameraObject->AddComponent<VimbraBackgroundRenderer>();
  auto* provider = engine.CreateObject("provider")->AddComponent<BackgroundTextureProvider>();
  // Held across the rounds, so that CountAt proves that enabling attaches this same buffer again
  // and not a newly recorded one.
  auto buffer = provider->GetCommandBuffer();
  ASSERT_TRUE(buffer);
  ExpectCameraTextureBuffer(*buffer, renderer->SharedMaterial());
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(CountAt(CameraEvent::AfterForwardOpaque, buffer), 1);
    EXPECT_EQ(CountAt(CameraEvent::AfterGBuffer, buffer), 1);
    EXPECT_EQ(ProviderBuffers(), 2);
    provider->SetEnabled(false);
    EXPECT_EQ(ProviderBuffers(), 0);
    provider->SetEnabled(true);
    // Enabling twice in a row must not attach twice; the counts at the top of the next round show
    // it.
    provider->OnEnable();
  }
}

TEST_F(BackgroundProvidersTest, ProviderWithoutTheRuntimesRendererLogsAndDoesNothing) {
  cameraObject->AddComponent<DemoARBackgroundRenderer>();  // the demo variant does not count
  // Capturing starts before the provider is added because the message comes out during
  // AddComponent.
  LogCapture log;
  auto* provider = engine.CreateObject("provider")->AddComponent<BackgroundTextureProvider>();
  EXPECT_TRUE(log.Contains(
      "BackgroundTextureProvider requires VimbraBackgroundRenderer anywhere in the scene."));
  EXPECT_FALSE(provider->GetCommandBuffer());
  provider->SetEnabled(false);
  provider->SetEnabled(true);
  EXPECT_EQ(ProviderBuffers(), 0);
}

TEST_F(BackgroundProvidersTest, ProviderWithoutABackgroundMaterialStillPublishesTheTarget) {
  auto* renderer = cameraObject->AddComponent<VimbraBackgroundRenderer>();
  // Cleared before the provider is added, as the buffer is recorded at that moment; nullptr then
  // makes the helper expect two commands and no copy.
  renderer->SetSharedMaterial(nullptr);
  auto* provider = engine.CreateObject("provider")->AddComponent<BackgroundTextureProvider>();
  ASSERT_TRUE(provider->GetCommandBuffer());
  ExpectCameraTextureBuffer(*provider->GetCommandBuffer(), nullptr);
}

// The demo renderer joins the camera first, so a provider that simply took the first one added
// would fail the UsesDemoRenderer check.
TEST_F(BackgroundProvidersTest, DemoProviderPrefersTheRuntimesRendererAndAttachesAtStart) {
  cameraObject->AddComponent<DemoARBackgroundRenderer>();
  auto* runtime = cameraObject->AddComponent<VimbraBackgroundRenderer>();
  auto* provider = engine.CreateObject("provider")->AddComponent<DemoBackgroundProvider>();
  EXPECT_EQ(ProviderBuffers(), 0) << "nothing before start";
  // Opened after AddComponent, so the two messages can only stem from the step, where the provider
  // starts.
  LogCapture log;
  engine.Step(kFrame);
  EXPECT_TRUE(log.Contains("VimbraTextureProvider loaded."));
  EXPECT_TRUE(log.Contains("BackgroundTextureProvider material blited."));
  EXPECT_FALSE(provider->UsesDemoRenderer());
  auto buffer = provider->GetCommandBuffer();
  ASSERT_TRUE(buffer);
  ExpectCameraTextureBuffer(*buffer, runtime->SharedMaterial());
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(CountAt(CameraEvent::BeforeForwardOpaque, buffer), 1);
    EXPECT_EQ(CountAt(CameraEvent::BeforeGBuffer, buffer), 1);
    EXPECT_EQ(ProviderBuffers(), 2);
    provider->SetEnabled(false);
    EXPECT_EQ(ProviderBuffers(), 0);
    provider->SetEnabled(true);
  }
}

TEST_F(BackgroundProvidersTest, DemoProviderFallsBackToTheDemoRendererOrLogsTheError) {
  {
    // The scene has no background renderer at all yet. This capture ends with the block, so the
    // second half searches a log of its own.
    LogCapture log;
    auto* provider = engine.CreateObject("provider")->AddComponent<DemoBackgroundProvider>();
    engine.Step(kFrame);
    EXPECT_TRUE(
        log.Contains("DemoBackgroundProvider requires VimbraBackgroundRenderer "
                     "orDemoARBackgroundRenderer anywhere in the scene."));
    EXPECT_FALSE(provider->GetCommandBuffer());
    // Removes the provider that found nothing before a demo renderer exists, so that it plays no
    // part in the second half.
    engine.Destroy(&provider->GetObject());
    engine.Step(kFrame);
  }
  auto* demo = cameraObject->AddComponent<DemoARBackgroundRenderer>();
  LogCapture log;
  auto* provider = engine.CreateObject("provider 2")->AddComponent<DemoBackgroundProvider>();
  engine.Step(kFrame);
  EXPECT_TRUE(log.Contains("DemoARBackgroundRenderer loaded."));
  EXPECT_TRUE(provider->UsesDemoRenderer());
  ASSERT_TRUE(provider->GetCommandBuffer());
  ExpectCameraTextureBuffer(*provider->GetCommandBuffer(), demo->SharedMaterial());
}

TEST_F(BackgroundProvidersTest, ReplacerSwapsTheDemoMaterialAndShowsColourOnlyAgainOnDestroy) {
  auto* demo = cameraObject->AddComponent<DemoARBackgroundRenderer>();
  auto replacement = std::make_shared<Material>();
  // Starts at 1 so that the 0 after the first step is a real change, as is the 1 after the
  // destruction.
  replacement->SetFloat("_ShowColorOnly", 1);
  SceneObject* object = engine.CreateObject("replacer");
  auto* replacer = object->AddComponent<ARBackgroundMaterialReplacer>();
  // The field is filled in after AddComponent but before the step, so the replacer has to read it
  // at start or later.
  replacer->ReplacementMaterial = replacement;
  engine.Step(kFrame);
  EXPECT_EQ(demo->SharedMaterialPtr(), replacement);
  EXPECT_EQ(replacement->GetFloat("_ShowColorOnly"), 0.0f);
  // The camera image follows the swapped-in material.
  EXPECT_EQ(replacement->MainTexture(), demo->CameraTexture());

  engine.Destroy(object);
  engine.Step(kFrame);
  EXPECT_EQ(replacement->GetFloat("_ShowColorOnly"), 1.0f);
  EXPECT_EQ(demo->SharedMaterialPtr(), replacement) << "the background is not reset";
}

// Marking the replacement material does not depend on finding a demo renderer; the other renderer
// is present to show that it is left alone.
TEST_F(BackgroundProvidersTest, ReplacerWithoutADemoRendererStillMarksItsMaterial) {
  auto* runtime = cameraObject->AddComponent<VimbraBackgroundRenderer>();
  auto original = runtime->SharedMaterialPtr();
  auto replacement = std::make_shared<Material>();
  replacement->SetFloat("_ShowColorOnly", 1);
  auto* replacer = engine.CreateObject("replacer")->AddComponent<ARBackgroundMaterialReplacer>();
  replacer->ReplacementMaterial = replacement;
  engine.Step(kFrame);
  EXPECT_EQ(replacement->GetFloat("_ShowColorOnly"), 0.0f);
  EXPECT_EQ(runtime->SharedMaterialPtr(), original);
}

TEST_F(BackgroundProvidersTest, ControllerDrivesBrightnessAndGammaFromTheNextFrame) {
  auto* demo = cameraObject->AddComponent<DemoARBackgroundRenderer>();
  auto* controller =
      engine.CreateObject("controller")->AddComponent<DepthBackgroundRendererController>();
  Material& m = *demo->SharedMaterial();
  // Set to something other than 1 first, so that the 1.0 after the step must come from the
  // controller.
  m.SetFloat("_Brightness", 0.25f);
  engine.Step(kFrame);
  EXPECT_EQ(m.GetFloat("_Brightness"), 1.0f);
  EXPECT_EQ(m.GetFloat("_GammaCorrection"), 1.0f);
  // The setter does not touch the material itself: the value stays 1 until the next step writes 0.
  controller->EnableGammaCorrection(false);
  EXPECT_EQ(m.GetFloat("_GammaCorrection"), 1.0f);
  engine.Step(kFrame);
  EXPECT_EQ(m.GetFloat("_GammaCorrection"), 0.0f);
}

TEST_F(BackgroundProvidersTest, RendererShowsThisFramesCameraImageWithItsDisplayUvs) {
  auto& frame = session.FrameData;
  frame.CameraWidth = 3;
  frame.CameraHeight = 2;
  // Six pixels whose red runs 0, 10, 20 up to 50, so a flipped or shifted row would show. Together
  // they make the 3 * 2 * 4 = 24 bytes that the size above calls for.
  for (int i = 0; i < 6; ++i)
    frame.CameraRgba.insert(frame.CameraRgba.end(), {std::uint8_t(10 * i), 20, 30, 255});
  // The corners come in the order top left, top right, bottom left, bottom right. Each vector
  // checked below packs one left and right pair, so the first two entries become (0.9, 0.1, 0.9,
  // 0.8).
  frame.Uvs = {{0.9f, 0.1f}, {0.9f, 0.8f}, {0.2f, 0.1f}, {0.2f, 0.8f}};
  auto* renderer = cameraObject->AddComponent<VimbraBackgroundRenderer>();
  engine.Step(kFrame);
  const Texture2D& texture = *renderer->CameraTexture();
  ASSERT_EQ(texture.Width(), 3);
  ASSERT_EQ(texture.Height(), 2);
  EXPECT_EQ(texture.RawData(), frame.CameraRgba);
  const Material& m = *renderer->SharedMaterial();
  EXPECT_EQ(m.MainTexture(), renderer->CameraTexture());
  EXPECT_EQ(m.GetVector("_UvTopLeftRight"), Vec4(0.9f, 0.1f, 0.9f, 0.8f));
  EXPECT_EQ(m.GetVector("_UvBottomLeftRight"), Vec4(0.2f, 0.1f, 0.2f, 0.8f));
  EXPECT_EQ(m.RenderQueue(), 1000);

  // Drawn for its own camera only.
  std::vector<RenderItem> items;
  renderer->CollectRenderItems(*camera, items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].material, &m);
  auto* other = engine.CreateObject("other camera")->AddComponent<Camera>();
  // Emptied so that the final check speaks for the second camera's call alone.
  items.clear();
  renderer->CollectRenderItems(*other, items);
  EXPECT_TRUE(items.empty());
}

}  // namespace
}  // namespace kelvaron
