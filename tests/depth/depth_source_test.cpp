// The depth hub: attaching itself, starting, the frame step's refresh schedule, lazy property
// reads, the target registry and what reaches target materials, screen rotation, snapshots.
#include <gtest/gtest.h>

#include "depth/depth_service.hpp"
#include "depth/depth_source.hpp"
#include "depth/depth_target.hpp"
#include "depth_test_support.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {
namespace {

using testing::FakeDepthDataSource;
using testing::HubTest;
using Strings = std::vector<std::string>;

// A material that declares "_CurrentDepthTexture" (without a shader, holding it declares it).
std::shared_ptr<Material> DepthMaterial() {
  auto m = std::make_shared<Material>();
  // A null texture is enough to declare the property, and it lets a test tell "declared but not
  // yet bound" from "bound" by comparing with nullptr.
  m->SetTexture("_CurrentDepthTexture", std::shared_ptr<Texture>());
  return m;
}

// Returns a pointer the engine's object owns, so it is valid only until that object is destroyed.
// A null material is allowed: the target still registers and still counts when the hub decides
// what to refresh.
DepthTarget* AddTarget(Engine& engine, std::shared_ptr<Material> material, bool raw = false,
                       bool mainTexture = false) {
  SceneObject* o = engine.CreateObject("target");
  o->SetActive(false);  // so the settings are in place before OnEnable registers it
  auto* t = o->AddComponent<DepthTarget>();
  t->DepthTargetMaterial = std::move(material);
  t->UseRawDepth = raw;
  t->SetAsMainTexture = mainTexture;
  // Activation registers the target, and registration runs the attach check, so calling this
  // before any hub exists also adds one to the main camera.
  o->SetActive(true);
  return t;
}

class DepthSourceTest : public HubTest {};

// Statement order matters here: Instance() only reports the hub, while Initialized() runs the
// check that adds one. The initial-state expectations therefore have to come before the first
// Initialized().
TEST_F(DepthSourceTest, BeforeStartStateIsInitialAndTheAttachCheckAddsAHubToTheMainCamera) {
  EXPECT_EQ(DepthSource::Instance(), nullptr);
  EXPECT_EQ(DepthSource::LocalToWorldMatrix(), Mat4(1.0f));
  EXPECT_EQ(DepthSource::ScreenRotation(), Mat4(1.0f));
  // False only until the hub starts; starting switches it on, which the start test below checks.
  EXPECT_FALSE(DepthSource::AlwaysUpdateDepth());

  // No data source yet: nothing to read, nothing crashes.
  EXPECT_FALSE(DepthSource::Initialized());
  EXPECT_EQ(DepthSource::ImageDimensions(), Vec2i(0, 0));
  EXPECT_TRUE(DepthSource::DepthArray().empty());
  EXPECT_TRUE(DepthSource::RawDepthArray().empty());
  EXPECT_TRUE(DepthSource::ConfidenceArray().empty());

  // The check inside Initialized() has added the component by now, but starting is left to a later
  // engine step, so the hub exists with Started() still false.
  DepthSource* hub = DepthSource::Instance();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(&hub->GetObject(), cameraObject);
  EXPECT_FALSE(hub->Started());
  DepthSource::Initialized();  // a second check adds nothing
  EXPECT_EQ(cameraObject->GetComponents<DepthSource>().size(), 1u);
}

TEST_F(DepthSourceTest, AttachCheckWithoutMainCameraDoesNothing) {
  // The attach check finds its camera by tag, so a camera object without the main camera tag
  // counts as no camera at all.
  cameraObject->SetTag("Untagged");
  EXPECT_FALSE(DepthSource::Initialized());
  EXPECT_EQ(DepthSource::Instance(), nullptr);
  // A step must not add a hub either; attaching is not merely put off to the next frame.
  Step();
  EXPECT_EQ(DepthSource::Instance(), nullptr);
}

TEST_F(DepthSourceTest, StartLoadsTheConfiguredSourceAndCreatesPlaceholderTextures) {
  StartHub();
  ASSERT_NE(Fake(), nullptr);
  EXPECT_TRUE(DepthSource::Instance()->Started());
  EXPECT_TRUE(DepthSource::AlwaysUpdateDepth());
  // On by default, which is why the schedule test sees raw depth refreshed in a frame without new
  // raw depth until it clears this flag.
  EXPECT_TRUE(DepthSource::Instance()->ReprojectIntermediateRawDepth);

  struct Case {
    const std::shared_ptr<Texture2D>& texture;
    // RGB565 serves as a 16-bit container: a texel holds one depth value, which GetPixel16 reads
    // back whole. Confidence needs only the 8 bits of R8.
    TextureFormat format;
    FilterMode filter;
  } cases[] = {{DepthSource::DepthTexture(), TextureFormat::RGB565, FilterMode::Bilinear},
               {DepthSource::RawDepthTexture(), TextureFormat::RGB565, FilterMode::Point},
               {DepthSource::ConfidenceTexture(), TextureFormat::R8, FilterMode::Point}};
  for (const auto& c : cases) {
    ASSERT_TRUE(c.texture);
    // The fake has no image yet, so nothing reallocated the placeholders.
    EXPECT_EQ(c.texture->Width(), 2);
    EXPECT_EQ(c.texture->Height(), 2);
    EXPECT_EQ(c.texture->Format(), c.format);
    EXPECT_FALSE(c.texture->HasMipmaps());
    EXPECT_EQ(c.texture->Filter(), c.filter);
    EXPECT_EQ(c.texture->Wrap(), WrapMode::Clamp);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(DepthSourceTest, DestroyedHubIsReplacedByTheNextAttachCheckAndClassStateSurvives) {
  StartHub();
  FakeDepthDataSource* source = Fake();
  // A copy of the shared pointer, not a reference: it keeps the texture alive, so the pointer
  // comparison at the end cannot match a new texture placed at a freed address.
  auto texture = DepthSource::DepthTexture();
  engine.Destroy(DepthSource::Instance());
  Step();
  EXPECT_EQ(DepthSource::Instance(), nullptr);
  EXPECT_EQ(Fake(), source);  // the check ran inside DepthDataSource() and added a new hub
  ASSERT_NE(DepthSource::Instance(), nullptr);
  // The replacement hub has not started, yet the source and the texture are the old ones: both
  // belong to state that outlives the component.
  EXPECT_FALSE(DepthSource::Instance()->Started());
  EXPECT_EQ(DepthSource::DepthTexture(), texture);
}

// The fake appends a name to `order` for each request, so the lists check the sequence as well as
// the set of refreshes. Each stage clears the list first to see one step alone.
TEST_F(DepthSourceTest, FrameStepRefreshScheduleFollowsTargetsAndFlags) {
  StartHub();
  FakeDepthDataSource& fake = *Fake();
  fake.Script(4, 3, 1000);

  // No targets: raw depth is not refreshed; confidence comes with depth.
  fake.order.clear();
  // The depth refresh comes from AlwaysUpdateDepth, which starting turned on, and not from a
  // target, since none is registered.
  Step();
  EXPECT_EQ(fake.order, (Strings{"new-raw", "confidence-texture", "depth-texture"}));

  // A raw-depth target without a material still raises the raw refresh, refreshed first.
  DepthTarget* raw = AddTarget(engine, nullptr, /*raw=*/true);
  fake.order.clear();
  Step();
  EXPECT_EQ(fake.order, (Strings{"new-raw", "raw-texture", "confidence-texture", "depth-texture"}));

  // Not reprojecting intermediate raw depth: only frames whose step sees new raw depth refresh it.
  DepthSource::Instance()->ReprojectIntermediateRawDepth = false;
  fake.order.clear();
  Step();
  EXPECT_EQ(fake.order, (Strings{"new-raw", "confidence-texture", "depth-texture"}));
  // With reprojection off, the raw refresh needs both a raw target and new raw depth. The previous
  // step had only the target, this one has both.
  fake.NewRaw = true;
  fake.order.clear();
  Step();
  EXPECT_EQ(fake.order, (Strings{"new-raw", "raw-texture", "confidence-texture", "depth-texture"}));
  EXPECT_TRUE(DepthSource::NewRawDepthAvailable());
  EXPECT_TRUE(DepthSource::NewRawDepthAvailable());  // reading consumes nothing
  // The count was not reset in this test: four steps above plus the one in StartHub() make 5. The
  // two property reads just before would have made it 7 if they asked the source.
  EXPECT_EQ(fake.calls.newRaw, 5);                   // once per step, never by the property

  // AlwaysUpdateDepth off and no depth target: only the raw target's kinds refresh.
  raw->GetObject().SetActive(false);
  DepthSource::SetAlwaysUpdateDepth(false);
  fake.order.clear();
  Step();
  EXPECT_EQ(fake.order, (Strings{"new-raw"}));
  // This flag alone brings confidence in without depth; in the earlier stages it came along with
  // the depth refresh.
  DepthSource::SetAlwaysUpdateConfidence(true);
  fake.order.clear();
  Step();
  EXPECT_EQ(fake.order, (Strings{"new-raw", "confidence-texture"}));
}

TEST_F(DepthSourceTest, PropertyReadsRefreshLazilyOncePerFrameForTexturesAndEveryReadForArrays) {
  StartHub();
  FakeDepthDataSource& fake = *Fake();
  fake.Script(4, 3, 1000);
  Step();
  // Drops the requests made by the step itself, so the counters below show only what property
  // reads cause.
  fake.calls = {};

  // Depth and confidence were refreshed by the step: reads acquire nothing.
  DepthSource::DepthTexture();
  DepthSource::DepthArray();
  DepthSource::ConfidenceTexture();
  DepthSource::ConfidenceArray();
  EXPECT_EQ(fake.calls.depthTexture + fake.calls.depthArray + fake.calls.confidenceTexture +
                fake.calls.confidenceArray,
            0);

  // Raw depth was not: every array read acquires the array again, until a texture read refreshes
  // texture and array once for the rest of the frame.
  DepthSource::RawDepthArray();
  DepthSource::RawDepthArray();
  EXPECT_EQ(fake.calls.rawDepthArray, 2);
  // The texture refresh fills the array too: the array count stays at 2 afterwards, although
  // RawDepthArray() then returns the source's raw image.
  DepthSource::RawDepthTexture();
  DepthSource::RawDepthTexture();
  DepthSource::RawDepthArray();
  EXPECT_EQ(fake.calls.rawDepthTexture, 1);
  EXPECT_EQ(fake.calls.rawDepthArray, 2);
  EXPECT_EQ(DepthSource::RawDepthArray(), fake.RawDepth);

  // With nothing refreshed in a frame, the same lazy rules hold for depth; confidence refreshes
  // only while neither depth nor raw depth has.
  DepthSource::SetAlwaysUpdateDepth(false);
  Step();
  fake.calls = {};
  // Confidence has to be read before the depth texture. Once depth is refreshed, confidence counts
  // as refreshed for the frame, so the later confidence reads leave the array count at 2 and the
  // texture count at 0.
  DepthSource::ConfidenceArray();
  DepthSource::ConfidenceArray();
  EXPECT_EQ(fake.calls.confidenceArray, 2);
  // An array read does not mark the frame as refreshed, so the second read acquires again. Only
  // the texture read further down ends this, after which the count stays at 2.
  DepthSource::DepthArray();
  DepthSource::DepthArray();
  EXPECT_EQ(fake.calls.depthArray, 2);
  DepthSource::DepthTexture();
  DepthSource::DepthTexture();
  EXPECT_EQ(fake.calls.depthTexture, 1);
  DepthSource::DepthArray();
  DepthSource::ConfidenceArray();
  DepthSource::ConfidenceTexture();
  EXPECT_EQ(fake.calls.depthArray, 2);
  EXPECT_EQ(fake.calls.confidenceArray, 2);
  EXPECT_EQ(fake.calls.confidenceTexture, 0);
}

TEST_F(DepthSourceTest, ConfidenceTextureReadsRefreshOnceWhenNothingElseDid) {
  StartHub();
  FakeDepthDataSource& fake = *Fake();
  // Without this the step would refresh depth, and confidence with it, and the reads below would
  // acquire nothing.
  DepthSource::SetAlwaysUpdateDepth(false);
  Step();
  fake.calls = {};
  DepthSource::ConfidenceTexture();
  DepthSource::ConfidenceTexture();
  EXPECT_EQ(fake.calls.confidenceTexture, 1);
}

TEST_F(DepthSourceTest, ArraysHoldTheSourceImageWithSignedElements) {
  StartHub();
  FakeDepthDataSource& fake = *Fake();
  fake.Script(4, 3, 1000);
  // As a 16-bit pattern -2 is 0xFFFE, or 65534 unsigned. The array must hand it back as -2, so
  // that such a pixel reads as negative and not as a distance of 65 m.
  fake.Depth[5] = -2;  // top bit set
  Step();
  EXPECT_TRUE(DepthSource::Initialized());
  EXPECT_EQ(DepthSource::ImageDimensions(), Vec2i(4, 3));
  EXPECT_EQ(DepthSource::DepthWidth(), 4);
  EXPECT_EQ(DepthSource::DepthHeight(), 3);
  EXPECT_EQ(DepthSource::DepthArray(), fake.Depth);
  EXPECT_EQ(DepthSource::DepthArray()[5], -2);
  EXPECT_EQ(DepthSource::ConfidenceArray(), fake.Confidence);
  // Pixel (1, 0) is element 1 of the row-major array; the scripted depth is 1000 at element 0 and
  // 1001 here.
  EXPECT_EQ(DepthSource::DepthTexture()->GetPixel16(1, 0), 1001);
  EXPECT_FLOAT_EQ(DepthSource::GetRegionConfidence(RectI{0, 0, 10, 10}), 0.25f);
}

TEST_F(DepthSourceTest, RegistryKeepsOrderWithoutDuplicatesAndBindsMaterialsAtOnce) {
  StartHub();
  auto first = DepthMaterial();
  DepthTarget* a = AddTarget(engine, first);
  // Registered with a material: bound before the next frame step.
  EXPECT_EQ(first->GetTexture("_CurrentDepthTexture").get(), DepthSource::DepthTexture().get());

  DepthTarget* b = AddTarget(engine, nullptr, /*raw=*/true);
  DepthTarget* c = AddTarget(engine, DepthMaterial());
  // `a` is registered already, so this must neither add a second entry nor move it to the end.
  DepthSource::AddDepthTarget(a);
  // Never attached to an object and so never registered; removing it must leave the list as it is.
  DepthTarget stray;
  DepthSource::RemoveDepthTarget(&stray);
  EXPECT_EQ(DepthSource::DepthTargets(), (std::vector<DepthTarget*>{a, b, c}));

  // Disabling removes, enabling appends at the end.
  a->SetEnabled(false);
  EXPECT_EQ(DepthSource::DepthTargets(), (std::vector<DepthTarget*>{b, c}));
  a->SetEnabled(true);
  EXPECT_EQ(DepthSource::DepthTargets(), (std::vector<DepthTarget*>{b, c, a}));

  // The registry holds plain pointers, so a destroyed target has to leave it; a stale entry would
  // be followed in a later frame step.
  engine.Destroy(&b->GetObject());
  Step();
  EXPECT_EQ(DepthSource::DepthTargets(), (std::vector<DepthTarget*>{c, a}));
}

TEST_F(DepthSourceTest, TargetMaterialsGetTextureUvVectorsAndBlendingEveryStep) {
  StartHub();
  // The corners are top left, top right, bottom left, bottom right. Each pair is packed into one
  // vector with the left corner in xy and the right in zw, so the top pair becomes (0.1, 0.2, 0.3,
  // 0.4).
  session.FrameData.Uvs = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
  auto depth = DepthMaterial();
  auto raw = DepthMaterial();
  auto main = std::make_shared<Material>();
  auto plain = std::make_shared<Material>();  // no "_CurrentDepthTexture"
  AddTarget(engine, depth);
  AddTarget(engine, raw, /*raw=*/true);
  AddTarget(engine, main, false, /*mainTexture=*/true);
  AddTarget(engine, plain);
  Step();

  EXPECT_EQ(depth->GetTexture("_CurrentDepthTexture").get(), DepthSource::DepthTexture().get());
  EXPECT_EQ(raw->GetTexture("_CurrentDepthTexture").get(), DepthSource::RawDepthTexture().get());
  EXPECT_EQ(main->MainTexture().get(), DepthSource::DepthTexture().get());
  EXPECT_FALSE(main->HasProperty("_CurrentDepthTexture"));
  // Binding must not create the property on a material that lacks it. The UV vectors and the
  // blending scale have no such condition and reach all four materials.
  EXPECT_FALSE(plain->HasProperty("_CurrentDepthTexture"));
  for (const auto& m : {depth, raw, main, plain}) {
    EXPECT_EQ(m->GetVector("_UvTopLeftRight"), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m->GetVector("_UvBottomLeftRight"), Vec4(0.5f, 0.6f, 0.7f, 0.8f));
    EXPECT_FLOAT_EQ(m->GetFloat("_OcclusionBlendingScale"), 0.5f);
  }

  // A renderer's shared material is taken when the target has none.
  SceneObject* o = engine.CreateObject("rendered");
  auto* renderer = o->AddComponent<MeshRenderer>();
  auto shared = DepthMaterial();
  renderer->SetSharedMaterial(shared);
  // The renderer and its material must be in place first: the object is active, so the target
  // picks up the shared material and is bound while it is being added, with no step in between.
  auto* t = o->AddComponent<DepthTarget>();
  EXPECT_EQ(t->DepthTargetMaterial, shared);
  EXPECT_EQ(shared->GetTexture("_CurrentDepthTexture").get(), DepthSource::DepthTexture().get());
}

TEST_F(DepthSourceTest, StartBindsTargetsRegisteredBeforeIt) {
  // The target's registration runs the attach check, which adds the hub; the hub starts later.
  auto material = DepthMaterial();
  session.FrameData.Uvs = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  AddTarget(engine, material);
  ASSERT_NE(DepthSource::Instance(), nullptr);
  EXPECT_EQ(material->GetTexture("_CurrentDepthTexture"), nullptr);  // no textures before start
  // This step starts the hub, which creates the textures and then has to catch up on targets that
  // registered while there was nothing to bind.
  Step();
  EXPECT_EQ(material->GetTexture("_CurrentDepthTexture").get(), DepthSource::DepthTexture().get());
  EXPECT_EQ(material->GetVector("_UvTopLeftRight"), Vec4(1, 1, 1, 0));
}

TEST_F(DepthSourceTest, ScreenRotationByOrientationAndLocalToWorldFromTheCamera) {
  StartHub();
  // Three different non-zero components, so each quarter or half turn gives a different result.
  // Portrait turns by -90 degrees about Z, taking (x, y) to (y, -x): (1, 2) becomes (2, -1), and z
  // stays 3.
  const Vec3 p(1, 2, 3);
  const struct {
    ScreenOrientation orientation;
    Vec3 expected;
  } cases[] = {
      {ScreenOrientation::Portrait, Vec3(2, -1, 3)},
      {ScreenOrientation::PortraitUpsideDown, Vec3(-2, 1, 3)},
      {ScreenOrientation::LandscapeLeft, Vec3(1, 2, 3)},
      {ScreenOrientation::LandscapeRight, Vec3(-1, -2, 3)},
  };
  for (const auto& c : cases) {
    engine.GetInput().SetOrientation(c.orientation);
    Step();
    EXPECT_EQ(Vec3(DepthSource::ScreenRotation() * Vec4(p, 1)), c.expected)
        << ToString(c.orientation);
  }

  // Another orientation keeps the last rotation; the camera pose is still followed.
  engine.GetInput().SetOrientation(ScreenOrientation::AutoRotation);
  cameraObject->GetTransform().SetPositionAndRotation(Vec3(1, 2, 3), Quat(0.5f, 0.5f, 0.5f, 0.5f));
  Step();
  EXPECT_EQ(Vec3(DepthSource::ScreenRotation() * Vec4(p, 1)), Vec3(-1, -2, 3));
  // The screen rotation applies first, in the camera's own space, and the camera pose second. In
  // the other order the camera's position would be turned as well.
  const Mat4 expected =
      cameraObject->GetTransform().LocalToWorldMatrix() * DepthSource::ScreenRotation();
  EXPECT_EQ(DepthSource::LocalToWorldMatrix(), expected);
}

TEST_F(DepthSourceTest, TheFrameValueAndTheEnginesServiceShowWhatTheFacadeShows) {
  StartHub();
  Fake()->Script(4, 3, 700);
  // Unequal focal lengths make a mix-up of the two axes visible, just as the moved and turned
  // camera exposes a wrong matrix order.
  Fake()->Focal = Vec2(3.0f, 2.0f);
  cameraObject->GetTransform().SetPositionAndRotation(Vec3(1, 2, 3), Quat(0.5f, 0.5f, 0.5f, 0.5f));
  Step();
  const DepthFrame frame = DepthService::Of(engine).Frame();
  EXPECT_TRUE(frame.Initialized);
  EXPECT_EQ(frame.Intrinsics.FocalLength, DepthSource::FocalLength());
  EXPECT_EQ(frame.Intrinsics.ImageDimensions, Vec2i(4, 3));
  EXPECT_EQ(frame.LocalToWorld, DepthSource::LocalToWorldMatrix());
  EXPECT_EQ(frame.ScreenRotation, DepthSource::ScreenRotation());
  EXPECT_EQ(frame.Orientation, ScreenOrientation::Portrait);
  // Compares addresses: the frame value points at the hub's own array and holds no copy, so its
  // depth is not a snapshot to keep across frames.
  EXPECT_EQ(frame.Depth, &DepthSource::DepthArray());
  EXPECT_EQ(engine.Service<DepthService>(), &DepthService::Of(engine));
  const auto& depth = *frame.Depth;
  // Both loops run one pixel past the 4 x 3 image on each side, so the two lookups must also agree
  // on what lies outside.
  for (int y = -1; y <= 3; ++y)
    for (int x = -1; x <= 4; ++x) {
      EXPECT_EQ(frame.DepthMetresAt(x, y, depth), DepthSource::GetDepthFromXY(x, y, depth));
      const float z = DepthSource::GetDepthFromXY(x, y, depth);
      // Pixels without depth are left out because their vertex is minus infinity. Transforming
      // that can give NaN, which compares unequal even to itself.
      if (z > 0.0f) {  // the batch path gives exactly the per-pixel path's point
        EXPECT_EQ(frame.Unprojector().PixelToWorld(x, y, z),
                  DepthSource::TransformVertexToWorldSpace(DepthSource::ComputeVertex(x, y, z)));
      }
    }
}

TEST(DepthServiceTest, EveryEngineStartsWithTheStateOfAHubThatNeverStarted) {
  LogCapture log;  // the first engine's source finds no AR session
  {
    // The inner scope destroys this engine before the second one is built. Until then the test
    // changes a flag, the orientation and the hub, so that leftovers would show.
    Engine first;
    first.CreateScene("first");
    DepthSource::SetAlwaysUpdateRawDepth(true);
    first.GetInput().SetOrientation(ScreenOrientation::LandscapeRight);
    SceneObject* camera = first.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    DepthSource::Initialized();
    first.Step(0.1f);
    ASSERT_NE(DepthSource::Instance(), nullptr);
    // Confirms that the first engine really left the initial state; otherwise the identity check
    // on the second engine would prove nothing.
    EXPECT_NE(DepthSource::ScreenRotation(), Mat4(1.0f));
  }
  Engine second;
  EXPECT_EQ(DepthSource::Instance(), nullptr);
  EXPECT_FALSE(DepthSource::AlwaysUpdateRawDepth());
  EXPECT_EQ(DepthSource::ScreenRotation(), Mat4(1.0f));
  EXPECT_EQ(DepthSource::DepthDataSource(), nullptr);
  EXPECT_TRUE(DepthSource::DepthTargets().empty());
}

TEST_F(DepthSourceTest, TextureSnapshotsCopyIntoNewSameSizeOrResizedTextures) {
  StartHub();
  FakeDepthDataSource& fake = *Fake();
  fake.Script(4, 3, 1000);
  Step();
  const auto& source = DepthSource::DepthTexture();

  auto fresh = DepthSource::GetDepthTextureSnapshot(nullptr);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, source);
  EXPECT_EQ(fresh->Width(), 4);
  EXPECT_EQ(fresh->Format(), TextureFormat::RGB565);
  EXPECT_FALSE(fresh->HasMipmaps());
  EXPECT_EQ(fresh->RawData(), source->RawData());

  // The snapshot keeps its contents when the hub's texture moves on.
  fake.Script(4, 3, 2000);
  Step();
  EXPECT_EQ(fresh->GetPixel16(0, 0), 1000);
  // Passing a texture of the right size overwrites it in place and returns the same pointer, so
  // `fresh` shows 2000 from here on. A caller who wants to keep an old snapshot must not pass it
  // in again.
  auto same = DepthSource::GetDepthTextureSnapshot(fresh);
  EXPECT_EQ(same, fresh);
  EXPECT_EQ(same->GetPixel16(0, 0), 2000);

  // The format already matches confidence, so only the size differs: the caller's texture grows
  // from 2 x 2 to 4 x 3 and stays the same object.
  auto small = std::make_shared<Texture2D>(2, 2, TextureFormat::R8, false);
  auto resized = DepthSource::GetConfidenceTextureSnapshot(small);
  EXPECT_EQ(resized, small);
  EXPECT_EQ(resized->Width(), 4);
  EXPECT_EQ(resized->Height(), 3);
  EXPECT_EQ(resized->RawData(), DepthSource::ConfidenceTexture()->RawData());

  // The raw snapshot reads through the property, which refreshes raw depth first.
  fake.calls = {};
  auto raw = DepthSource::GetRawDepthTextureSnapshot(nullptr);
  EXPECT_EQ(fake.calls.rawDepthTexture, 1);
  // The scripted raw depth starts 500 above the depth base: 2000 + 500.
  EXPECT_EQ(raw->GetPixel16(0, 0), 2500);
}

TEST_F(DepthSourceTest, ArraySnapshotsResizeOnlyForDepth) {
  StartHub();
  FakeDepthDataSource& fake = *Fake();
  fake.Script(4, 3, 1000);
  Step();

  EXPECT_EQ(DepthSource::GetDepthArraySnapshot(), fake.Depth);
  std::vector<std::int16_t> shorter{7, 7};
  // Returns a reference to the caller's vector, resized from 2 to 12 elements; the longer one
  // below shrinks from 20 to the same 12.
  EXPECT_EQ(&DepthSource::GetDepthArraySnapshot(shorter), &shorter);
  EXPECT_EQ(shorter, fake.Depth);
  std::vector<std::int16_t> longer(20, 7);
  DepthSource::GetDepthArraySnapshot(longer);
  EXPECT_EQ(longer, fake.Depth);

  EXPECT_EQ(DepthSource::GetRawDepthArraySnapshot(), fake.RawDepth);
  EXPECT_EQ(DepthSource::GetConfidenceArraySnapshot(), fake.Confidence);
  // Raw and confidence copy as many elements as the snapshot holds, and never past the source.
  std::vector<std::int16_t> rawShort(3, 7);
  DepthSource::GetRawDepthArraySnapshot(rawShort);
  EXPECT_EQ(rawShort, (std::vector<std::int16_t>{fake.RawDepth[0], 0, fake.RawDepth[2]}));
  // The source has 4 * 3 = 12 elements, so indices 0 to 11 are overwritten while 12 and 13 keep
  // their 7.
  std::vector<std::uint8_t> confidenceLong(14, 7);
  DepthSource::GetConfidenceArraySnapshot(confidenceLong);
  EXPECT_EQ(confidenceLong.size(), 14u);
  EXPECT_TRUE(std::equal(fake.Confidence.begin(), fake.Confidence.end(), confidenceLong.begin()));
  EXPECT_EQ(confidenceLong[12], 7);
}

class UnknownSourceTest : public HubTest {
 protected:
  // The configuration exists but names a source that cannot be loaded, unlike the fixture at the
  // end, where the hub reports the configuration itself.
  UnknownSourceTest() : HubTest("NoSuchDepthSource") {}
};

TEST_F(UnknownSourceTest, HubRunsWithoutSourceAfterOneErrorAndReadsAsEmpty) {
  StartHub();
  auto material = DepthMaterial();
  AddTarget(engine, material, /*raw=*/true);
  // Several steps, so that an error repeated each frame would push the count above 1.
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("NoSuchDepthSource"));

  EXPECT_EQ(DepthSource::DepthDataSource(), nullptr);
  EXPECT_FALSE(DepthSource::Initialized());
  EXPECT_EQ(DepthSource::DepthWidth(), 0);
  EXPECT_EQ(DepthSource::FocalLength(), Vec2(0.0f));
  EXPECT_TRUE(DepthSource::DepthArray().empty());
  EXPECT_TRUE(DepthSource::GetDepthArraySnapshot().empty());
  EXPECT_TRUE(DepthSource::GetConfidenceArraySnapshot().empty());
  EXPECT_FALSE(DepthSource::NewRawDepthAvailable());
  // The result is -1 without a source, which a caller can tell apart from a region whose
  // confidence is really 0.
  EXPECT_FLOAT_EQ(DepthSource::GetRegionConfidence(RectI{0, 0, 5, 5}), -1.0f);
  EXPECT_FLOAT_EQ(DepthSource::GetDepthFromXY(0, 0, DepthSource::DepthArray()), 0.0f);
  // With no image the lookup gives depth 0, which back-projects to a non-finite vertex. Callers
  // have to test for that before using the point.
  const Vec3 v = DepthSource::GetVertexInWorldSpaceFromScreenXY(270, 585, nullptr);
  EXPECT_FALSE(std::isfinite(v.x));
  // The placeholders stay and are still bound.
  EXPECT_EQ(DepthSource::DepthTexture()->Width(), 2);
  EXPECT_EQ(material->GetTexture("_CurrentDepthTexture").get(),
            DepthSource::RawDepthTexture().get());
  // A snapshot does not need a source: it copies the 2 x 2 placeholder.
  auto snapshot = DepthSource::GetDepthTextureSnapshot(nullptr);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->Width(), 2);
}

class MissingConfigTest : public HubTest {
 protected:
  MissingConfigTest() : HubTest("") {}
};

TEST_F(MissingConfigTest, HubWithoutConfigLogsOnceAndRuns) {
  StartHub();
  // One more frame after the start, to show that the error is not logged again.
  Step();
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("DepthDataSourceConfig"));
  EXPECT_EQ(DepthSource::DepthDataSource(), nullptr);
  // The flag is false before start, so this shows that starting ran on past the missing
  // configuration instead of stopping at it.
  EXPECT_TRUE(DepthSource::AlwaysUpdateDepth());
}

}  // namespace
}  // namespace kelvaron
