// The camera material effect's passes, on a recording device: one pass, or, when the shader has a
// pass named "Reduced", that pass into a half-size target that the main pass then reads as
// "_ReducedTex".
#include <gtest/gtest.h>

#include "effects/camera_material_effect.hpp"
#include "effects/image_effect_relay.hpp"
#include "effects/recording_render_device.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/shader.hpp"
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
  // A material of `passes` (names), each pass a plain colour.
  static std::shared_ptr<Material> MaterialWith(const std::vector<std::string>& passes) {
    std::string text;
    for (const std::string& name : passes)
      text += "#pass " + name + "\n#fragment\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    auto shader = Shader::FromSource("Test/Passes", text);
    EXPECT_TRUE(shader->IsValid()) << shader->Error();
    return std::make_shared<Material>(shader);
  }
  // Runs the effect once on a frame of `size`.
  void RenderImage(CameraMaterialEffect& effect, Vec2i size) {
    effect.EffectMaterial = material;
    engine.Step(1.0f / 30.0f);
    auto* relay = camera->GetComponent<ImageEffectRelay>();
    ASSERT_NE(relay, nullptr);
    RenderTexture source(size.x, size.y, TextureFormat::RGBA8, false);
    RenderTexture destination(size.x, size.y, TextureFormat::RGBA8, false);
    relay->OnRenderImage(source, destination);
    sourceSeen = &source;
    destinationSeen = &destination;
  }
  ReducedTexDevice device;
  Camera* camera = nullptr;
  std::shared_ptr<Material> material;
  // Where the last frame's textures were, to compare with what the blits were given.
  const void* sourceSeen = nullptr;
  const void* destinationSeen = nullptr;
};

TEST_F(CameraMaterialEffectTest, WithoutAReducedPassOnePassDraws) {
  material = MaterialWith({"A", "B", "C"});
  auto* effect = Create("Effect")->AddComponent<CameraMaterialEffect>();
  effect->Pass = 2;
  RenderImage(*effect, {540, 1170});
  ASSERT_EQ(device.Blits.size(), 1u);
  EXPECT_EQ(device.Blits[0].source, sourceSeen);
  EXPECT_EQ(device.Blits[0].destination, destinationSeen);
  EXPECT_EQ(device.Blits[0].pass, 2);
}

TEST_F(CameraMaterialEffectTest, AReducedPassDrawsFirstIntoAHalfSizeTargetThatTheMainPassReads) {
  struct Case {
    Vec2i frame, reduced;
  };
  for (const Case c : {Case{{540, 1170}, {270, 585}}, Case{{1, 3}, {1, 1}}}) {
    SCOPED_TRACE(::testing::Message() << c.frame.x << " x " << c.frame.y);
    device.Blits.clear();
    device.reducedAtBlit.clear();
    material = MaterialWith({"Main", "Reduced"});
    auto* effect = Create("Effect")->AddComponent<CameraMaterialEffect>();
    RenderImage(*effect, c.frame);
    ASSERT_EQ(device.Blits.size(), 2u);
    const auto& reduced = device.Blits[0];
    EXPECT_EQ(reduced.source, sourceSeen);
    EXPECT_EQ(reduced.pass, 1);
    ASSERT_NE(reduced.destination, nullptr);
    EXPECT_EQ(reduced.destination->Width(), c.reduced.x);
    EXPECT_EQ(reduced.destination->Height(), c.reduced.y);
    const auto& main = device.Blits[1];
    EXPECT_EQ(main.source, sourceSeen);
    EXPECT_EQ(main.destination, destinationSeen);
    EXPECT_EQ(main.pass, 0);
    EXPECT_EQ(device.reducedAtBlit[1], reduced.destination) << "the main pass reads the reduced one";
    EXPECT_EQ(material->GetTexture("_ReducedTex"), nullptr) << "the pool's target is not held";
    engine.Destroy(&effect->GetObject());
    engine.Step(1.0f / 30.0f);
  }
}

}  // namespace
}  // namespace kelvaron::testing
