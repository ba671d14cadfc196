// The per-camera pipeline: clearing, culling by layer, queues and sorting, command buffers at
// their events, the camera depth texture, image effects in component order, render hooks.
#include <cmath>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/light.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/primitives.hpp"
#include "gl_fixture.hpp"

namespace kelvaron::testing {
namespace {

// Adds "_Amount" to red and multiplies by "_Scale", reading the previous image.
constexpr const char* kShiftShader = R"(
uniform sampler2D _MainTex;
uniform float _Amount;
uniform float _Scale = 1.0;
#pass P
#fragment
in vec2 v_uv;
out vec4 c;
void main() { vec4 s = texture(_MainTex, v_uv); c = vec4((s.r + _Amount) * _Scale, s.gba); }
)";

// Test effect that plugs into a camera's three render hooks. It runs the image through pass 0 of
// its material and, when given a journal, notes the order in which the hooks fire. The material
// must be set before the first step that renders.
class ShiftEffect : public Component {
 public:
  std::shared_ptr<Material> material;
  // Borrowed from the test, which keeps the vector alive while it steps the engine; null turns the
  // notes off.
  std::vector<std::string>* journal = nullptr;
  std::string name;
  bool HasRenderImage() const override { return true; }
  void OnRenderImage(RenderTexture& source, RenderTexture& destination) override {
    if (journal) journal->push_back(name + " image");
    // The device is looked up as a service, so this works only because the fixture provides it to
    // the engine. The source image reaches the shader as _MainTex.
    Engine::Current()->Service<IRenderDevice>()->Blit(&source, &destination, material.get(), 0);
  }
  void OnPreRender() override {
    if (journal) journal->push_back(name + " pre");
  }
  void OnPostRender() override {
    if (journal) journal->push_back(name + " post");
  }
};

// Runs a fresh engine with one scene and one main camera per test on the shared GL device. Tests
// add objects, call Step to render a frame, then compare pixels with the camera's own projection.
class PipelineTest : public GlTest {
 protected:
  void SetUp() override {
    // The base goes first: it makes the shared context current and drops the globals and active
    // target that an earlier test left on the device.
    GlTest::SetUp();
    // The device is registered twice because the roles differ: Provide lets components look it up
    // by interface, AddSystem makes it part of the engine's run.
    _engine.Provide<IRenderDevice>(&device());
    _engine.AddSystem(&device());
    // Small, so reads are quick; pixel (32, 24) is the centre that many tests sample, and depth
    // readbacks use 64 as the row length.
    _engine.GetInput().SetScreenSize(64, 48);
    _engine.CreateScene("Test");
    SceneObject* object = _engine.CreateObject("Main Camera");
    object->SetTag("MainCamera");
    _camera = object->AddComponent<Camera>();
    _camera->ClearFlags = CameraClearFlags::SolidColor;
    // Opaque blue: tests that keep this background read {0, 0, 255, 255} wherever nothing was
    // drawn.
    _camera->BackgroundColor = Color(0, 0, 1, 1);
  }
  void TearDown() override {
    // The device belongs to the process-wide environment and outlives this engine. The engine
    // shuts down while the device is still registered, and only then is it detached.
    _engine.Shutdown();
    _engine.RemoveSystem(&device());
  }

  // Returns a new material per call, so setting one object's colour leaves the others alone.
  std::shared_ptr<Material> Unlit(Color c, bool transparent = false) {
    auto shader = Shader::Find(Gl().assets, transparent ? "Kelvaron/UnlitTransparent" : "Kelvaron/Unlit");
    EXPECT_TRUE(shader && shader->IsValid());
    auto m = std::make_shared<Material>(shader);
    m->SetMainColor(c);
    return m;
  }
  // The layer is an index, not a mask: layer 5 is matched by the mask bit 1 << 5. The engine owns
  // the object; the returned renderer is only a handle to it.
  MeshRenderer* Cube(Vec3 position, std::shared_ptr<Material> material, int layer = 0,
                     PrimitiveType type = PrimitiveType::Cube) {
    SceneObject* o = _engine.CreateObject("Cube");
    o->GetTransform().SetPosition(position);
    o->SetLayer(layer);
    o->AddComponent<MeshFilter>()->SetMesh(CreatePrimitiveMesh(type));
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(material));
    return r;
  }
  // RGBA at screen pixel (x, y), origin bottom-left.
  std::array<int, 4> Pixel(int x, int y) {
    Image8 image = device().ReadScreen();
    // The image stores its top row first, while callers count y from the bottom as
    // WorldToScreenPoint does. At height 48, y = 0 reads row 47 and y = 24 reads row 23.
    const int row = image.height - 1 - y;
    return {image.At(x, row, 0), image.At(x, row, 1), image.At(x, row, 2), image.At(x, row, 3)};
  }

  Engine _engine;
  Camera* _camera = nullptr;
};

using Rgba = std::array<int, 4>;

TEST_F(PipelineTest, DrawsWhatTheCameraSeesOverItsBackground) {
  Cube({0, 0, 3}, Unlit(Color(1, 0, 0)));
  Cube({0, 0, -3}, Unlit(Color(0, 1, 0)));  // behind the camera
  _engine.Step(0.02f);
  EXPECT_EQ(Pixel(32, 24), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(1, 1), (Rgba{0, 0, 255, 255}));
  // The cube projects where the camera says it does.
  const Vec3 corner = _camera->WorldToScreenPoint({0.45f, 0.45f, 2.5f});
  // The probed point lies 0.05 inside the cube's edge at 0.5, on its front face at z = 2.5. A
  // pixel further in must be red, and two pixels out must already be background.
  EXPECT_EQ(Pixel(int(corner.x) - 1, int(corner.y) - 1), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(int(corner.x) + 2, int(corner.y) + 2), (Rgba{0, 0, 255, 255}));
}

TEST_F(PipelineTest, BackFacesAreCulled) {
  auto* facing = Cube({-0.6f, 0, 3}, Unlit(Color(1, 0, 0)), 0, PrimitiveType::Quad);
  auto* away = Cube({0.6f, 0, 3}, Unlit(Color(0, 1, 0)), 0, PrimitiveType::Quad);
  // Half a turn shows the camera the quad's back. Both quads share shader and distance, so
  // orientation alone explains why green never appears.
  away->GetTransform().SetRotation(math::Euler(0, 180, 0));
  (void)facing;
  _engine.Step(0.02f);
  const Vec3 left = _camera->WorldToScreenPoint({-0.6f, 0, 3}), right = _camera->WorldToScreenPoint({0.6f, 0, 3});
  EXPECT_EQ(Pixel(int(left.x), int(left.y)), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(int(right.x), int(right.y)), (Rgba{0, 0, 255, 255}));
}

TEST_F(PipelineTest, MeshesDrawEveryTopologyWideIndicesAndUpdatesInPlace) {
  // 70000 vertices: the triangle sits at the end, beyond what 16-bit indices reach.
  auto mesh = std::make_shared<Mesh>();
  mesh->MarkDynamic();
  // A 16-bit index ends at 65535; 69997 would wrap to 4461, one of the filler vertices at z = 100,
  // and the triangle would vanish.
  mesh->SetIndexFormat(IndexFormat::UInt32);
  std::vector<Vec3> vertices(70000, Vec3(0, 0, 100));
  vertices[69997] = {-0.5f, -0.5f, 3};
  vertices[69998] = {-0.5f, 0.5f, 3};
  vertices[69999] = {0.5f, -0.5f, 3};
  vertices[0] = {-2, 0.8f, 3};  // a line across the top
  vertices[1] = {2, 0.8f, 3};
  vertices[2] = {0, -0.8f, 3};  // a point below
  mesh->SetVertices(vertices);
  mesh->SetColors(std::vector<Color>(70000, Color(0, 1, 0)));
  mesh->SetSubMeshCount(3);
  ASSERT_TRUE(mesh->SetIndices({69997, 69998, 69999}, MeshTopology::Triangles, 0));
  ASSERT_TRUE(mesh->SetIndices({0, 1}, MeshTopology::Lines, 1));
  ASSERT_TRUE(mesh->SetIndices({2}, MeshTopology::Points, 2));
  auto material = std::make_shared<Material>(Shader::Find(Gl().assets, "Kelvaron/VertexColor"));
  // Five pixels wide, so that truncating the projected position to whole pixels still lands on the
  // point.
  material->SetFloat("_PointSize", 5.0f);
  SceneObject* o = _engine.CreateObject("Mixed");
  o->AddComponent<MeshFilter>()->SetMesh(mesh);
  // One material for each of the three submeshes: triangles, lines, points.
  o->AddComponent<MeshRenderer>()->SharedMaterials = {material, material, material};
  _engine.Step(0.02f);
  auto at = [&](Vec3 world) {
    const Vec3 p = _camera->WorldToScreenPoint(world);
    return Pixel(int(p.x), int(p.y));
  };
  const Rgba green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  EXPECT_EQ(at({-0.3f, -0.3f, 3}), green);
  // The slanted edge runs along x + y = 0. This probe sums to 0.6 and falls outside; the one at
  // (-0.3, -0.3) sums to -0.6 and falls inside.
  EXPECT_EQ(at({0.3f, 0.3f, 3}), blue);  // the other half of the square: not in the triangle
  EXPECT_EQ(at({1.0f, 0.8f, 3}), green);
  EXPECT_EQ(at({0, -0.8f, 3}), green);
  // New positions move the triangle in place.
  vertices[69997].x += 1;
  vertices[69998].x += 1;
  vertices[69999].x += 1;
  // Only positions are sent again; indices, colours and submeshes must survive. The corners are
  // now at x = 0.5, 0.5 and 1.5, so the old probe turns blue and the same probe shifted by 1 turns
  // green.
  mesh->SetVertices(vertices);
  _engine.Step(0.02f);
  EXPECT_EQ(at({-0.3f, -0.3f, 3}), blue);
  EXPECT_EQ(at({0.7f, -0.3f, 3}), green);
}

TEST_F(PipelineTest, TheCullingMaskLeavesOutOtherLayers) {
  Cube({0, 0, 3}, Unlit(Color(1, 0, 0)), 5);
  // Clears bit 5 alone, so other layers stay visible. The second half shows the same cube with
  // just that bit set, which proves that it was the mask that hid it.
  _camera->CullingMask = ~(1 << 5);
  _engine.Step(0.02f);
  EXPECT_EQ(Pixel(32, 24), (Rgba{0, 0, 255, 255}));
  _camera->CullingMask = 1 << 5;
  _engine.Step(0.02f);
  EXPECT_EQ(Pixel(32, 24), (Rgba{255, 0, 0, 255}));
}

TEST_F(PipelineTest, DepthDecidesOpaqueOrderAndTransparentsBlendOverIt) {
  Cube({0, 0, 6}, Unlit(Color(0, 1, 0)));  // created first, but farther
  Cube({0, 0, 3}, Unlit(Color(1, 0, 0)));
  _engine.Step(0.02f);
  EXPECT_EQ(Pixel(32, 24), (Rgba{255, 0, 0, 255}));
  // One layer of half-transparent white (a double-sided cube would blend twice).
  Cube({0, 0, 2}, Unlit(Color(1, 1, 1, 0.5f), true), 0, PrimitiveType::Quad);
  _engine.Step(0.02f);
  const Rgba p = Pixel(32, 24);
  // Half white over red gives 0.5 * 255 + 0.5 * 255 = 255 in red, but 0.5 * 255 + 0 = 127.5 in
  // green and blue, hence 128 within 1.
  EXPECT_NEAR(p[0], 255, 1);
  EXPECT_NEAR(p[1], 128, 1);
  EXPECT_NEAR(p[2], 128, 1);
}

TEST_F(PipelineTest, CommandBuffersRunOncePerRenderAtTheirEventsOnly) {
  // Each run adds 1 to a float target.
  auto counter = Target(1, 1, TextureFormat::RFloat);
  auto add = MaterialFrom("Test/Add", R"(
#pass P
#state blend=additive
#fragment
out vec4 c;
void main() { c = vec4(1.0); }
)");
  auto buffer = std::make_shared<CommandBuffer>("Count");
  // The blit adds to what the target holds and nothing clears it, so its value is the number of
  // runs so far.
  buffer->Blit(RenderTargetIdentifier(), counter, add, 0);
  _camera->AddCommandBuffer(CameraEvent::AfterForwardOpaque, buffer);
  _camera->AddCommandBuffer(CameraEvent::AfterForwardOpaque, buffer);  // held once
  _camera->AddCommandBuffer(CameraEvent::AfterGBuffer, buffer);        // never reached
  // Two, not three: the repeat at the same event is dropped, while the same buffer at another
  // event counts separately.
  EXPECT_EQ(_camera->CommandBufferCount(), 2);
  _engine.Step(0.02f);
  _engine.Step(0.02f);
  // One run in each of two steps. Had the repeat been kept, or AfterGBuffer been reached, this
  // would read more than 2.
  EXPECT_EQ(Read<float>(*counter)[0], 2.0f);
  // Removal is per event, so the buffer is still attached at AfterGBuffer. The unchanged total
  // after another step shows that this event does not run it.
  _camera->RemoveCommandBuffer(CameraEvent::AfterForwardOpaque, buffer.get());
  _engine.Step(0.02f);
  EXPECT_EQ(Read<float>(*counter)[0], 2.0f);
}

TEST_F(PipelineTest, PooledTemporariesGoBackWhenTheirScopeEndsByAnException) {
  auto take = [&] {
    // Every request here uses the same size, format and filter, so the pool is free to answer with
    // a target returned earlier.
    return device().GetTemporary(33, 17, 0, TextureFormat::RGBA8, FilterMode::Point);
  };
  std::shared_ptr<RenderTexture> held = take();
  EXPECT_NE(take(), held);  // a target not given back is not handed out again
  device().ReleaseTemporary(held);

  std::shared_ptr<RenderTexture> taken, fromCommands;
  try {
    GlCommandContext context;
    // Declared after the context, so unwinding destroys it first, while the context it points to
    // still exists. Its destructor gives back both what was taken through it and what the context
    // lists.
    GlTemporaries temporaries(device(), &context);
    taken = temporaries.Take(33, 17, 0, TextureFormat::RGBA8, FilterMode::Point);
    fromCommands = take();
    // Taken straight from the device and known only through the context's table, so it covers the
    // second way a target can be held when an effect throws.
    context.temporaries[1] = fromCommands;
    throw std::runtime_error("an effect failed");
  } catch (const std::runtime_error&) {
  }
  // Both are taken before either is released; otherwise the pool could hand out one target twice
  // and hide that the other was lost. The order in which they come back is not promised.
  const auto again = take(), andAgain = take();
  EXPECT_TRUE((again == taken && andAgain == fromCommands) ||
              (again == fromCommands && andAgain == taken));
  device().ReleaseTemporary(again);
  device().ReleaseTemporary(andAgain);
}

TEST_F(PipelineTest, TheCameraDepthTextureHoldsTheOpaqueSceneForLaterEvents) {
  _camera->DepthTextureMode |= kDepthTextureDepth;
  _camera->NearClipPlane = 0.3f;
  _camera->FarClipPlane = 50.0f;
  Cube({0, 0, 3}, Unlit(Color(1, 0, 0)));
  Cube({0, 0, 2}, Unlit(Color(1, 1, 1, 0.5f), true));  // transparent: not in the depth texture
  // A temporary target, filled from the depth texture after opaque geometry, published globally.
  auto readDepth = MaterialFrom("Test/EyeDepth", R"(
#include "kelvaron.glsl"
uniform sampler2D _CameraDepthTexture;
#pass P
#fragment
out vec4 c;
void main() { c = vec4(KvLinearEyeDepth(texture(_CameraDepthTexture, KvScreenUv()).r)); }
)");
  auto buffer = std::make_shared<CommandBuffer>("Depth");
  const int id = PropertyToId("_EyeDepth");
  // A size of -1 by -1 follows the camera, here 64 by 48, which is why the copy below has that
  // size.
  buffer->GetTemporaryRT(id, -1, -1, 0, FilterMode::Point, TextureFormat::RFloat);
  buffer->Blit(RenderTargetIdentifier::CameraTarget(), RenderTargetIdentifier::TemporaryId(id),
               readDepth, 0);
  _camera->AddCommandBuffer(CameraEvent::AfterForwardOpaque, buffer);
  auto copy = Target(64, 48, TextureFormat::RFloat);
  auto keep = std::make_shared<CommandBuffer>("Keep");
  // Reads the temporary by id from a different buffer at a later event, so the target has to live
  // until the camera's render ends, not just until the buffer that created it does.
  keep->Blit(RenderTargetIdentifier::TemporaryId(id), copy);
  _camera->AddCommandBuffer(CameraEvent::AfterEverything, keep);
  _engine.Step(0.02f);
  std::vector<float> eye = Read<float>(*copy);
  // Row 24, column 32. The opaque cube is centred at 3 with half size 0.5, so its face is at 2.5;
  // had the transparent one written depth, this would read 1.5.
  EXPECT_NEAR(eye[24 * 64 + 32], 2.5f, 0.01f);  // the opaque cube's front face
  EXPECT_NEAR(eye[1 * 64 + 1], 50.0f, 0.5f);    // nothing: the far plane
}

// Shadow code is compiled out of every pass while no light casts a shadow, and back in from the
// frame one does (the software rasteriser would run it either way).
TEST_F(PipelineTest, PassesKnowWhetherAnyLightCastsAShadowThisFrame) {
  // The colour reveals which variant was compiled: red with KV_NO_SHADOWS defined, green without
  // it.
  auto which = MaterialFrom("Test/ShadowKeyword", R"(
#pass P
#fragment
out vec4 c;
#ifdef KV_NO_SHADOWS
void main() { c = vec4(1.0, 0.0, 0.0, 1.0); }
#else
void main() { c = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)");
  Cube({0, 0, 3}, which);
  auto* light = _engine.CreateObject("Sun")->AddComponent<Light>();
  light->Type = LightType::Directional;
  struct Step {
    LightShadows shadows;
    Rgba seen;
  };
  // Going back to None in the third step checks that the choice is made anew per frame and does
  // not stick once a shadow has been cast.
  for (const Step step : {Step{LightShadows::None, {255, 0, 0, 255}},
                          Step{LightShadows::Hard, {0, 255, 0, 255}},
                          Step{LightShadows::None, {255, 0, 0, 255}}}) {
    light->Shadows = step.shadows;
    _engine.Step(0.02f);
    EXPECT_EQ(Pixel(32, 24), step.seen) << "shadows " << int(step.shadows);
  }
}

TEST_F(PipelineTest, ImageEffectsChainInComponentOrderBetweenTheRenderHooks) {
  std::vector<std::string> journal;
  auto* first = _camera->GetObject().AddComponent<ShiftEffect>();
  first->material = MaterialFrom("Test/Shift", kShiftShader);
  first->material->SetFloat("_Amount", 0.25f);
  first->name = "first";
  first->journal = &journal;
  auto* second = _camera->GetObject().AddComponent<ShiftEffect>();
  second->material = MaterialFrom("Test/Shift", kShiftShader);
  // _Amount is left unset and so is 0; this effect only halves, while the first only adds. That
  // makes the result depend on their order.
  second->material->SetFloat("_Scale", 0.5f);
  second->name = "second";
  second->journal = &journal;
  _camera->BackgroundColor = Color(0, 0, 0, 1);
  _engine.Step(0.02f);
  EXPECT_NEAR(Pixel(5, 5)[0], 0.125 * 255, 1);  // (0 + 0.25) * 0.5, not 0 * 0.5 + 0.25
  // Both pre hooks run before the first image and both post hooks after the last one; the hooks
  // are not nested per effect.
  EXPECT_EQ(journal, (std::vector<std::string>{"first pre", "second pre", "first image",
                                               "second image", "first post", "second post"}));
  // With the halving gone, the first effect's 0.25 reaches the screen as it is: about 64 instead
  // of 32.
  second->SetEnabled(false);
  _engine.Step(0.02f);
  EXPECT_NEAR(Pixel(5, 5)[0], 0.25 * 255, 1);
}

TEST_F(PipelineTest, HdrCamerasKeepValuesAboveOneForTheirEffects) {
  auto* half = _camera->GetObject().AddComponent<ShiftEffect>();
  half->material = MaterialFrom("Test/Shift", kShiftShader);
  half->material->SetFloat("_Scale", 0.5f);
  _camera->BackgroundColor = Color(2, 0, 0, 1);
  _engine.Step(0.02f);
  EXPECT_NEAR(Pixel(5, 5)[0], 128, 1);  // clamped to 1 before the effect halves it
  // Now the red of 2 survives to the effect: 2 * 0.5 = 1, shown as 255. Clamped first, it was 1 *
  // 0.5, shown as 128.
  _camera->AllowHdr = true;
  _engine.Step(0.02f);
  EXPECT_EQ(Pixel(5, 5)[0], 255);
}

TEST_F(PipelineTest, ACameraThatClearsOnlyDepthDrawsOverTheOnesBefore) {
  Cube({-1, 0, 4}, Unlit(Color(1, 0, 0)), 1);
  Cube({1, 0, 4}, Unlit(Color(0, 1, 0)), 2);
  _camera->CullingMask = 1 << 1;
  SceneObject* o = _engine.CreateObject("Overlay");
  auto* overlay = o->AddComponent<Camera>();
  // The higher depth renders later, over the main camera's picture. Both cameras keep the default
  // pose, so the main camera's projection also locates the overlay's cube.
  overlay->Depth = 1;
  overlay->ClearFlags = CameraClearFlags::Depth;
  overlay->CullingMask = 1 << 2;
  // An effect makes the overlay render into a separate target, which must start from the screen.
  auto* keep = o->AddComponent<ShiftEffect>();
  // With neither uniform set, the shader adds 0 and multiplies by 1, so the effect changes the
  // route of the image but not its colours.
  keep->material = MaterialFrom("Test/Shift", kShiftShader);
  _engine.Step(0.02f);
  const Vec3 left = _camera->WorldToScreenPoint({-1, 0, 4}), right = _camera->WorldToScreenPoint({1, 0, 4});
  EXPECT_EQ(Pixel(int(left.x), int(left.y)), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(int(right.x), int(right.y)), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(1, 1), (Rgba{0, 0, 255, 255}));
}

TEST_F(PipelineTest, ACameraWithATargetTextureRendersIntoItAndNotTheScreen) {
  auto target = std::make_shared<RenderTexture>(16, 16, TextureFormat::RGBA8, true);
  SceneObject* o = _engine.CreateObject("Extra");
  auto* extra = o->AddComponent<Camera>();
  extra->SetTargetTexture(target);
  extra->ClearFlags = CameraClearFlags::SolidColor;
  extra->BackgroundColor = Color(0, 1, 0, 1);
  // Renders before the main camera, so a target left bound would divert the main camera's frame
  // and fail the screen check.
  extra->Depth = -1;
  _engine.Step(0.02f);
  EXPECT_EQ(Pixel(32, 24), (Rgba{0, 0, 255, 255}));
  // The pixel at (8, 8), in the middle. Read as a little-endian word, the bytes R 00, G FF, B 00,
  // A FF give 0xFF00FF00.
  EXPECT_EQ(Read<std::uint32_t>(*target)[8 * 16 + 8], 0xFF00FF00u);
  // Reading pixels from the active target into a texture, at an offset.
  Texture2D pixels(4, 4, TextureFormat::RGBA8, false);
  // ReadPixels copies from whichever target is active, so this one has to be bound by hand after
  // the step.
  device().SetActiveRenderTarget(target.get());
  // The 2 by 2 block lands on pixels 1 to 2 in both directions. The corners (0, 0) and (3, 3) lie
  // outside it and must keep their zeros.
  ASSERT_TRUE(device().ReadPixels(pixels, {0, 0, 2, 2}, 1, 1));
  EXPECT_EQ(pixels.GetPixel(1, 1), Color(0, 1, 0, 1));
  EXPECT_EQ(pixels.GetPixel(0, 0), Color(0, 0, 0, 0));
  EXPECT_EQ(pixels.GetPixel(3, 3), Color(0, 0, 0, 0));
}

}  // namespace
}  // namespace kelvaron::testing
