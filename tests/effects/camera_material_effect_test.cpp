// The camera material effect's passes, on a recording device: one pass, or a reduced pass into a
// target of the frame's size over the divisor that the main pass then reads as "_ReducedTex".
#include <gtest/gtest.h>

#include "effects/camera_material_effect.hpp"
#include "effects/image_effect_relay.hpp"
#include "effects/recording_render_device.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/scene_object.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::testing {
namespace {

// Also notes what the material's "_ReducedTex" was while each blit drew, and keeps the
// temporaries it hands out.
class ReducedTexDevice : public RecordingRenderDevice {
 public:
  std::vector<Texture*> reducedAtBlit;
  std::vector<std::shared_ptr<RenderTexture>> temporaries;
  std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits,
                                              TextureFormat format, FilterMode filter) override {
    temporaries.push_back(
        RecordingRenderDevice::GetTemporary(width, height, depthBits, format, filter));
    return temporaries.back();
  }
  void Blit(Texture* source, RenderTexture* destination, Material* material, int pass) override {
    RecordingRenderDevice::Blit(source, destination, material, pass);
    reducedAtBlit.push_back(material ? material->GetTexture("_ReducedTex").get() : nullptr);
  }
};

class CameraMaterialEffectTest : public EngineFixture {
 protected:
  CameraMaterialEffectTest() {
    engine.Provide<IRenderDevice>(&device);
    SceneObject* cameraObject = Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<Camera>();
  }
  // Runs the effect once on a 540 x 1170 frame.
  void RenderImage(CameraMaterialEffect& effect) {
    effect.EffectMaterial = material;
    engine.Step(1.0f / 30.0f);
    auto* relay = camera->GetComponent<ImageEffectRelay>();
    ASSERT_NE(relay, nullptr);
    relay->OnRenderImage(source, destination);
  }
  ReducedTexDevice device;
  Camera* camera = nullptr;
  std::shared_ptr<Material> material = std::make_shared<Material>();
  RenderTexture source{540, 1170, TextureFormat::RGBA8, false};
  RenderTexture destination{540, 1170, TextureFormat::RGBA8, false};
};

TEST_F(CameraMaterialEffectTest, WithoutAReducedPassOnePassDraws) {
  auto* effect = Create("Effect")->AddComponent<CameraMaterialEffect>();
  effect->Pass = 2;
  RenderImage(*effect);
  ASSERT_EQ(device.Blits.size(), 1u);
  EXPECT_EQ(device.Blits[0].source, &source);
  EXPECT_EQ(device.Blits[0].destination, &destination);
  EXPECT_EQ(device.Blits[0].pass, 2);
}

TEST_F(CameraMaterialEffectTest, AReducedPassDrawsFirstIntoASmallerTargetThatTheMainPassReads) {
  struct Case {
    int divisor;
    Vec2i reduced;
  };
  for (const Case c : {Case{2, {270, 585}}, Case{4, {135, 292}}, Case{0, {540, 1170}}}) {
    SCOPED_TRACE(c.divisor);
    device.Blits.clear();
    device.reducedAtBlit.clear();
    auto* effect = Create("Effect")->AddComponent<CameraMaterialEffect>();
    effect->ReducedPass = 1;
    effect->ReducedDivisor = c.divisor;  // below 1 draws at the frame's size
    RenderImage(*effect);
    ASSERT_EQ(device.Blits.size(), 2u);
    const auto& reduced = device.Blits[0];
    EXPECT_EQ(reduced.source, &source);
    EXPECT_EQ(reduced.pass, 1);
    ASSERT_NE(reduced.destination, nullptr);
    EXPECT_EQ(reduced.destination->Width(), c.reduced.x);
    EXPECT_EQ(reduced.destination->Height(), c.reduced.y);
    const auto& main = device.Blits[1];
    EXPECT_EQ(main.source, &source);
    EXPECT_EQ(main.destination, &destination);
    EXPECT_EQ(main.pass, 0);
    EXPECT_EQ(device.reducedAtBlit[1], reduced.destination) << "the main pass reads the reduced one";
    EXPECT_EQ(material->GetTexture("_ReducedTex"), nullptr) << "the pool's target is not held";
    engine.Destroy(&effect->GetObject());
    engine.Step(1.0f / 30.0f);
  }
}

}  // namespace
}  // namespace kelvaron::testing
