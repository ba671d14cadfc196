// The particle mesh, and the snow's emission switch with the resets it asks of the states.
#include <gtest/gtest.h>

#include "effects/recording_render_device.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/scene_object.hpp"
#include "interaction/depth_snow_particles_controller.hpp"
#include "interaction/particles.hpp"
#include "interaction/update_particles.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::testing {
namespace {

// The counts follow from n * n quads, one per texel, with 4 vertices and 6 indices each: for n =
// 256, 65536 quads give 262144 vertices and 393216 indices.
TEST(ParticleMeshTest, OneQuadPerStateTexel) {
  struct Case {
    int n;
    int vertices, indices;
    IndexFormat format;
  } cases[] = {{256, 262144, 393216, IndexFormat::UInt32},
               {2, 16, 24, IndexFormat::UInt16},
               {128, 65536, 98304, IndexFormat::UInt32}};  // one past 16-bit vertex range
  for (const Case& c : cases) {
    auto mesh = Particles::BuildParticleMesh(c.n, 0.5f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->VertexCount(), c.vertices) << c.n;
    EXPECT_EQ(mesh->GetIndices().size(), std::size_t(c.indices)) << c.n;
    EXPECT_EQ(mesh->GetIndexFormat(), c.format) << c.n;
    // The bounds have to be set on purpose: the first quad's corners lie only 0.25 from the
    // origin, so the vertices alone would give a tiny box.
    EXPECT_GE(mesh->GetBounds().Size().x, 10000.0f) << "never culled";
  }
  auto small = Particles::BuildParticleMesh(2, 0.5f);
  // All four corners of a quad carry the same UV, that of its state texel, so a whole quad reads
  // one particle. The texels run along x first, then y, in steps of 1/n, here 0.5.
  const Vec2 uvs[4] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(small->UVs()[std::size_t(i * 4 + k)], uvs[i]);
  const std::vector<std::uint32_t> firstQuads = {0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5};
  // Each quad is two triangles, and the next quad repeats the pattern with 4 added: 0, 2, 1
  // becomes 4, 6, 5. Another winding would turn the quads round against their +z normals.
  EXPECT_EQ(std::vector<std::uint32_t>(small->GetIndices().begin(), small->GetIndices().begin() + 12),
            firstQuads);
  EXPECT_EQ(small->Vertices()[0], Vec3(-0.25f, -0.25f, 0));
  EXPECT_EQ(small->Vertices()[3], Vec3(0.25f, 0.25f, 0));
  EXPECT_EQ(small->Normals()[5], Vec3(0, 0, 1));
  // A size of zero gives no mesh at all, so callers must be ready for null.
  EXPECT_EQ(Particles::BuildParticleMesh(0, 0.5f), nullptr);
}

class SnowSwitchTest : public EngineFixture {
 protected:
  SnowSwitchTest() {
    engine.Provide<IRenderDevice>(&device);
    velocity = Create("Velocity")->AddComponent<UpdateParticles>();
    position = Create("Position")->AddComponent<UpdateParticles>();
    for (UpdateParticles* state : {velocity, position}) {
      // The targets must be in place before the first frame, because the reset at start already
      // draws into them.
      state->Target0 = std::make_shared<RenderTexture>(4, 4, TextureFormat::RGBAFloat);
      state->Target1 = std::make_shared<RenderTexture>(4, 4, TextureFormat::RGBAFloat);
    }
    SceneObject* flakes = Create("Flakes");
    flakes->AddComponent<MeshFilter>();
    renderer = flakes->AddComponent<MeshRenderer>();
    snow = Create("Snow")->AddComponent<DepthSnowParticlesController>();
    snow->ParticleVelocityMaterial = material;
    snow->ParticlesVelocityState = velocity;
    snow->ParticlesPositionState = position;
    snow->ParticlesRenderer = renderer;
    Frames(1);  // start resets each state once
    // Forgets the resets made at start, so that each test counts only those it causes itself.
    device.Blits.clear();
  }
  // A reset is recognised as a recorded blit into the state's Target0; blits into Target1 are not
  // counted. The count runs from the last time device.Blits was cleared.
  int ResetsOf(const UpdateParticles* state) const {
    int n = 0;
    for (const auto& b : device.Blits) n += b.destination == state->Target0.get();
    return n;
  }

  RecordingRenderDevice device;
  // Shared with the controller, so the tests read emission back from the same material it writes
  // to.
  std::shared_ptr<Material> material = std::make_shared<Material>();
  UpdateParticles* velocity = nullptr;
  UpdateParticles* position = nullptr;
  MeshRenderer* renderer = nullptr;
  DepthSnowParticlesController* snow = nullptr;
};

TEST_F(SnowSwitchTest, EmissionRequestsApplyOncePerFrameWithTheLastValue) {
  EXPECT_EQ(material->GetFloat("_EmitParticles"), 0.0f) << "the first frame writes emission off";
  EXPECT_FALSE(snow->StateChangePending());

  // Both requests fall between two frames. The second replaces the first, so the brief "on" must
  // not restart the states either.
  snow->EnableParticles(true);
  snow->EnableParticles(false);
  Frames(1);
  EXPECT_EQ(material->GetFloat("_EmitParticles"), 0.0f) << "only the frame's last request counts";
  EXPECT_EQ(ResetsOf(velocity) + ResetsOf(position), 0);

  snow->EnableParticles(true);
  Frames(1);
  EXPECT_EQ(material->GetFloat("_EmitParticles"), 1.0f);
  EXPECT_EQ(ResetsOf(velocity), 1) << "switching on restarts both states in the same frame";
  EXPECT_EQ(ResetsOf(position), 1);

  // Without this the two resets from switching on would still be counted below.
  device.Blits.clear();
  snow->EnableParticles(false);
  Frames(1);
  EXPECT_EQ(material->GetFloat("_EmitParticles"), 0.0f);
  EXPECT_EQ(ResetsOf(velocity) + ResetsOf(position), 0) << "switching off leaves the states running";

  // Unlike emission, this takes effect at once: no frame runs before the check.
  snow->MeshRendererEnabled(false);
  EXPECT_FALSE(renderer->Enabled());
}

TEST_F(SnowSwitchTest, ParticlesWithoutAMeshFilterSayWhy) {
  Create("No filter")->AddComponent<Particles>();
  Frames(1);
  EXPECT_TRUE(log.Contains("needs a MeshFilter"));
}

}  // namespace
}  // namespace kelvaron::testing
