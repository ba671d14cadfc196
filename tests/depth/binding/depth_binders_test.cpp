// The depth texture binders: what reaches the materials, when, and in which encoding.
#include <gtest/gtest.h>

#include "depth/binding/attach_depth_texture.hpp"
#include "depth/binding/attach_depth_texture_to_material.hpp"
#include "depth/binding/attach_fake_depth_texture_to_material.hpp"
#include "depth/binding/depth_texture_controller.hpp"
#include "depth/binding/fake_ar_session.hpp"
#include "depth/binding/runtime_depth_texture.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {
namespace {

using testing::FakeArSession;

class DepthBindersTest : public ::testing::Test {
 protected:
  DepthBindersTest() {
    engine.CreateScene("test");
    engine.Provide<IArSession>(&session);
    // All eight numbers differ, so swapped corners or axes show up in ExpectUvs.
    session.FrameData.Uvs = {{0.1f, 0.9f}, {0.2f, 0.8f}, {0.3f, 0.7f}, {0.4f, 0.6f}};
    SetDepth(4, 3, 1500);
  }
  ~DepthBindersTest() override { engine.Shutdown(); }

  // Fills both images by running index. With 4 by 3 and base 1500, Depth holds 1500 to 1511 and
  // RawDepth holds 900, 0, 902, 0 and so on, so loading the wrong image cannot pass. Sums above
  // 65535 wrap in the cast.
  void SetDepth(int width, int height, std::uint16_t base) {
    auto& f = session.FrameData;
    f.DepthWidth = width;
    f.DepthHeight = height;
    f.Depth.resize(static_cast<std::size_t>(width * height));
    f.RawDepth.resize(f.Depth.size());
    for (std::size_t i = 0; i < f.Depth.size(); ++i) {
      f.Depth[i] = static_cast<std::uint16_t>(base + i);
      f.RawDepth[i] = static_cast<std::uint16_t>(i % 2 ? 0 : 900 + i);
    }
  }

  static void ExpectUvs(const Material& m, const DisplayUvs& uvs) {
    // One vector holds two corners, the left one in xy and the right one in zw: the fixture's top
    // pair becomes (0.1, 0.9, 0.2, 0.8).
    EXPECT_EQ(m.GetVector("_UvTopLeftRight"),
              Vec4(uvs.TopLeft.x, uvs.TopLeft.y, uvs.TopRight.x, uvs.TopRight.y));
    EXPECT_EQ(m.GetVector("_UvBottomLeftRight"),
              Vec4(uvs.BottomLeft.x, uvs.BottomLeft.y, uvs.BottomRight.x, uvs.BottomRight.y));
  }
  static void ExpectTextureHolds(const Texture2D& t, const std::vector<std::uint16_t>& mm, int w,
                                 int h) {
    // The size is asserted first, as a mismatch would make the loop below compare the wrong
    // samples.
    ASSERT_EQ(t.Width(), w);
    ASSERT_EQ(t.Height(), h);
    // RGB565 serves only as a 16-bit container here: texels are compared as whole integers, with
    // no colour channels involved.
    EXPECT_EQ(t.Format(), TextureFormat::RGB565);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(t.GetPixel16(x, y), mm[static_cast<std::size_t>(y * w + x)]) << x << "," << y;
  }

  Engine engine;
  FakeArSession session;
};

TEST_F(DepthBindersTest,
       ControllerBindsAtStartRefreshesEveryFrameAndAttachesLateMaterialsOnRequest) {
  auto first = std::make_shared<Material>();
  auto second = std::make_shared<Material>();
  auto* controller = engine.CreateObject("controller")->AddComponent<DepthTextureController>();
  // The null entry has to be skipped without ending the loop, which is why `second`, listed after
  // it, is checked as well.
  controller->Materials = {first, nullptr, second};
  engine.Step(1.0f / 60);

  auto texture = controller->DepthTexture();
  ASSERT_TRUE(texture);
  for (auto& m : {first, second}) {
    EXPECT_EQ(m->GetTexture("_CurrentDepthTexture").get(), texture.get());
    ExpectUvs(*m, session.FrameData.Uvs);
  }
  // The start binds the placeholder; the frame step that follows loads this frame's depth.
  ExpectTextureHolds(*texture, session.FrameData.Depth, 4, 3);

  // A material added later gets this frame's UVs every frame, but the texture only on Attach.
  auto late = std::make_shared<Material>();
  controller->Materials.push_back(late);
  session.FrameData.Uvs = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  // 6 by 2 has as many samples as 4 by 3, namely 12, so the byte count stays the same and the
  // width and height checks are what tells the new shape from the old.
  SetDepth(6, 2, 3000);
  engine.Step(1.0f / 60);
  ExpectUvs(*late, session.FrameData.Uvs);
  EXPECT_EQ(late->GetTexture("_CurrentDepthTexture"), nullptr);
  EXPECT_EQ(controller->DepthTexture(), texture) << "the texture is resized in place";
  ExpectTextureHolds(*texture, session.FrameData.Depth, 6, 2);
  controller->Attach();
  EXPECT_EQ(late->GetTexture("_CurrentDepthTexture").get(), texture.get());

  // A material taken out of the list keeps what it was given last.
  const DisplayUvs before = session.FrameData.Uvs;
  std::erase(controller->Materials, first);
  session.FrameData.Uvs = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
  engine.Step(1.0f / 60);
  ExpectUvs(*first, before);
  EXPECT_EQ(first->GetTexture("_CurrentDepthTexture").get(), texture.get());
  // The step did push new UVs to a listed material, so the old values in `first` are due to its
  // removal.
  ExpectUvs(*second, session.FrameData.Uvs);
}

TEST_F(DepthBindersTest, RawDepthBindersLoadTheRawImage) {
  auto m = std::make_shared<Material>();
  auto* binder = engine.CreateObject("raw")->AddComponent<AttachDepthTextureToMaterial>();
  binder->Materials = {m};
  // Set after AddComponent and before the step, so the binder has to read the flag at start or
  // later.
  binder->UseRawDepth = true;
  engine.Step(1.0f / 60);
  EXPECT_EQ(m->GetTexture("_CurrentDepthTexture").get(), binder->DepthTexture().get());
  ExpectUvs(*m, session.FrameData.Uvs);
  ExpectTextureHolds(*binder->DepthTexture(), session.FrameData.RawDepth, 4, 3);
}

TEST_F(DepthBindersTest, AttachDepthTextureRefreshesItsRenderersSharedMaterialByDepthKind) {
  // `refreshed` says whether a frame's depth gets loaded into the texture, `rawImage` which of the
  // two images it is. Only raw depth without reprojection is not refreshed; the texture and the
  // UVs are bound in all four cases.
  struct Case {
    bool raw, reproject;
    bool refreshed;
    bool rawImage;
  };
  for (const Case c : {Case{false, false, true, false}, Case{false, true, true, false},
                       Case{true, true, true, true}, Case{true, false, false, false}}) {
    SCOPED_TRACE(::testing::Message() << "raw " << c.raw << " reproject " << c.reproject);
    SceneObject* object = engine.CreateObject("quad");
    auto* renderer = object->AddComponent<Renderer>();
    auto shared = std::make_shared<Material>();
    renderer->SetSharedMaterial(shared);
    auto* binder = object->AddComponent<AttachDepthTexture>();
    binder->UseRawDepth = c.raw;
    binder->ReprojectIntermediateRawDepth = c.reproject;
    engine.Step(1.0f / 60);
    EXPECT_EQ(shared->GetTexture("_CurrentDepthTexture").get(), binder->DepthTexture().get());
    ExpectUvs(*shared, session.FrameData.Uvs);
    // The placeholder is 2 wide and the session's images are 4 wide, so the width alone tells
    // whether anything was loaded.
    if (c.refreshed)
      ExpectTextureHolds(*binder->DepthTexture(),
                         c.rawImage ? session.FrameData.RawDepth : session.FrameData.Depth, 4, 3);
    else
      EXPECT_EQ(binder->DepthTexture()->Width(), 2) << "keeps the placeholder";
    engine.Destroy(object);  // outside a frame: at once
  }
}

TEST_F(DepthBindersTest, FakeDepthIsAConstantLittleEndianTexelWithFixedCorners) {
  auto m = std::make_shared<Material>();
  auto* binder = engine.CreateObject("fake")->AddComponent<AttachFakeDepthTextureToMaterial>();
  binder->Materials = {m};
  engine.Step(1.0f / 60);
  const auto& texture = *binder->DepthTexture();
  EXPECT_EQ(texture.Width(), 2);
  EXPECT_EQ(texture.Height(), 2);
  EXPECT_EQ(texture.Format(), TextureFormat::RGB565);
  EXPECT_FALSE(texture.HasMipmaps());
  EXPECT_EQ(texture.Filter(), FilterMode::Bilinear);
  // Each texel is 0x07D0, 2000 in decimal, stored low byte first; four texels of two bytes make
  // the eight bytes.
  EXPECT_EQ(texture.RawData(),
            (std::vector<std::uint8_t>{0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07}));
  EXPECT_EQ(m->GetTexture("_CurrentDepthTexture").get(), &texture);
  EXPECT_EQ(m->GetVector("_UvTopLeftRight"), Vec4(1, 1, 1, 0));
  EXPECT_EQ(m->GetVector("_UvBottomLeftRight"), Vec4(0, 1, 0, 0));
  // The counter goes up for each depth or raw depth image handed out. The fixture has both ready,
  // so 0 shows that neither was asked for.
  EXPECT_EQ(session.FrameData.Acquired, 0) << "needs nothing of the AR runtime";
}

TEST_F(DepthBindersTest, WithoutAnArSessionMaterialsKeepTheirVectorsAndTexturesTheirContents) {
  // Replaces the fixture's session before the controller is added, so the controller never gets to
  // see one.
  engine.Provide<IArSession>(nullptr);
  auto m = std::make_shared<Material>();
  // A marker that differs from the fixture's UVs, so finding it again after the step means that
  // nothing was written over it.
  m->SetVector("_UvTopLeftRight", Vec4(7));
  auto* controller = engine.CreateObject("controller")->AddComponent<DepthTextureController>();
  controller->Materials = {m};
  engine.Step(1.0f / 60);
  EXPECT_EQ(m->GetVector("_UvTopLeftRight"), Vec4(7));
  EXPECT_EQ(controller->DepthTexture()->Width(), 2);
}

TEST(RuntimeDepthTexture, PaddedRowsArePackedAndUnavailableImagesChangeNothing) {
  testing::FakeArFrame frame;
  frame.DepthWidth = 3;
  frame.DepthHeight = 2;
  frame.RowPadding = 4;
  // A row of 3 samples takes 6 bytes plus 4 of padding, so row 1 starts at byte 10. Reading the
  // rows as packed would put padding at texel 3 instead of 0x8000. 0 and 0xFFFF check that the
  // whole 16-bit range survives.
  frame.Depth = {0, 1, 0xFFFF, 0x8000, 2000, 31};
  // Starts out null: the first successful update has to create the texture through this reference.
  std::shared_ptr<Texture2D> texture;
  ASSERT_TRUE(UpdateRuntimeDepthTexture(frame, RuntimeDepthKind::Depth, texture));
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 3);
  EXPECT_EQ(texture->Height(), 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(texture->GetPixel16(i % 3, i / 3), frame.Depth[i]);

  const auto version = texture->Version();
  // RawDepth is empty in this frame, so there is no image to acquire. The call reports false, and
  // the unchanged version shows that the texture was not rewritten with the same contents either.
  EXPECT_FALSE(UpdateRuntimeDepthTexture(frame, RuntimeDepthKind::RawDepth, texture));
  EXPECT_EQ(texture->Version(), version);
  EXPECT_EQ(texture->GetPixel16(2, 0), 0xFFFF);
}

}  // namespace
}  // namespace kelvaron
