// Renderers: shared materials and own instances, bounds in world space, line strips.
#include <gtest/gtest.h>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/line_renderer.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/primitives.hpp"

namespace kelvaron {
namespace {

// Builds scene objects in a live engine, attaches rendering components and compares what they
// report with values worked out by hand. The fixture is constructed anew for each test, and SetUp
// creates a scene before the body adds objects to it. The checks cover when a renderer swaps a
// shared material for its own instance, how a transform changes bounds, how a mesh filter finds
// its mesh by name, and the geometry a line builds for a given camera.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { _engine.CreateScene("Test"); }
  Engine _engine;
};

TEST_F(RendererTest, TheOwnMaterialIsACopyMadeOnce) {
  SceneObject* a = _engine.CreateObject("A");
  SceneObject* b = _engine.CreateObject("B");
  auto shared = std::make_shared<Material>();
  shared->SetFloat("_X", 1);
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  ra->SetSharedMaterial(shared);
  rb->SetSharedMaterial(shared);
  Material* own = ra->GetMaterial();
  const std::shared_ptr<Material> keep = ra->SharedMaterialPtr();  // so no new copy reuses its address
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(ra->GetMaterial(), own);
  EXPECT_EQ(ra->SharedMaterial(), own);  // from now on the renderer's material is its instance
  // Writing 2 to the instance must leave the 1 in the shared material, which the second renderer
  // still uses.
  own->SetFloat("_X", 2);
  EXPECT_EQ(shared->GetFloat("_X"), 1.0f);
  EXPECT_EQ(rb->SharedMaterial(), shared.get());
  ra->SetSharedMaterial(shared);  // a new shared material gets a new instance when asked
  EXPECT_NE(ra->GetMaterial(), own);
  EXPECT_EQ(shared->GetFloat("_X"), 1.0f);
}

TEST_F(RendererTest, WorldBoundsEncloseTheTransformedMesh) {
  SceneObject* o = _engine.CreateObject("Box");
  o->AddComponent<MeshFilter>()->SetMesh(CreatePrimitiveMesh(PrimitiveType::Cube));
  auto* r = o->AddComponent<MeshRenderer>();
  o->GetTransform().SetPosition({1, 2, 3});
  o->GetTransform().SetLocalScale({2, 1, 1});
  o->GetTransform().SetRotation(math::Euler(0, 90, 0));
  const Bounds b = r->WorldBounds();
  EXPECT_LT(glm::length(b.center - Vec3(1, 2, 3)), 1e-5f);
  // The cube's half size 0.5 becomes (1, 0.5, 0.5) under the scale, and the quarter turn about y
  // then swaps x and z.
  EXPECT_LT(glm::length(b.extents - Vec3(0.5f, 0.5f, 1.0f)), 1e-5f);  // x scale now along z
}

TEST_F(RendererTest, PrimitivesComeFromTheFilterSettingAndUnknownOnesAreReported) {
  SceneObject* o = _engine.CreateObject("Ball");
  auto filter = std::make_shared<MeshFilter>();
  // The name is set before the component is attached, and the mesh is expected as soon as
  // AddComponent returns.
  filter->Primitive = "Sphere";
  o->AddComponent(filter);
  ASSERT_TRUE(filter->GetMesh());
  EXPECT_EQ(filter->GetMesh()->Name(), "Sphere");
  // Capturing starts before the second filter is attached, so the message about its name is
  // caught.
  LogCapture log;
  auto unknown = std::make_shared<MeshFilter>();
  unknown->Primitive = "Teapot";
  _engine.CreateObject("Pot")->AddComponent(unknown);
  EXPECT_FALSE(unknown->GetMesh());
  EXPECT_TRUE(log.Contains("no primitive named \"Teapot\""));
}

TEST_F(RendererTest, LinesAreStripsFacingTheCamera) {
  SceneObject* camObject = _engine.CreateObject("Cam");
  auto* camera = camObject->AddComponent<Camera>();
  camObject->GetTransform().SetPosition({0, 0, -5});
  SceneObject* o = _engine.CreateObject("Line");
  auto* line = o->AddComponent<LineRenderer>();
  line->SetSharedMaterial(std::make_shared<Material>());
  line->SetPositions({{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  line->StartWidth = 0.2f;
  line->EndWidth = 0.4f;
  std::vector<RenderItem> items;
  // The strip is collected for this camera before the built mesh is read, since the checks below
  // depend on the eye's position.
  line->CollectRenderItems(*camera, items);
  ASSERT_EQ(items.size(), 1u);
  const Mesh& mesh = *line->BuiltMesh();
  ASSERT_EQ(mesh.VertexCount(), 6);
  // Three points give two segments, each a quad of two triangles: 2 * 2 * 3 = 12.
  EXPECT_EQ(mesh.GetIndices().size(), 12u);
  // Each pair straddles its point, square to the ray from the eye.
  for (int k = 0; k < 3; ++k) {
    // Point k owns vertices 2k and 2k + 1, so the middle point has 2 and 3.
    const Vec3 a = mesh.Vertices()[std::size_t(2 * k)], b = mesh.Vertices()[std::size_t(2 * k + 1)];
    EXPECT_LT(glm::length((a + b) * 0.5f - line->Positions[std::size_t(k)]), 1e-5f);
    EXPECT_NEAR(glm::length(b - a), line->WidthAt(k), 1e-5f);
    EXPECT_NEAR(glm::dot(b - a, Vec3(0, 0, -5) - line->Positions[std::size_t(k)]), 0.0f, 1e-5f);
  }
  // The middle point lies halfway along two equal segments: 0.2 + 0.5 * (0.4 - 0.2) = 0.3.
  EXPECT_FLOAT_EQ(line->WidthAt(1), 0.3f);
  // The points alone span x from -1 to 1, a half extent of 1, and the line's width may add to it.
  EXPECT_GE(line->WorldBounds().extents.x, 1.0f);
}

}  // namespace
}  // namespace kelvaron
