// Utilities: bounding-box corners, rounding, and objects projected through the main camera.
#include <gtest/gtest.h>

#include "depth/utilities.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/primitives.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {
namespace {

TEST(Utilities, BoundingBoxCornersInTheirFixedOrder) {
  // Centre (1,2,3) and size (2,4,6) give half extents 1, 2 and 3, so the box runs from (0,0,0) to
  // (2,4,6). The minimum comes first and the maximum second, followed by the corners that take one
  // maximum coordinate (z, y, x) and then those that take two (yz, xz, xy). Code that indexes
  // corners relies on this order.
  const auto c = Utilities::GetBoundingBoxVertices(Vec3(1, 2, 3), Vec3(2, 4, 6));
  const std::array<Vec3, 8> expected = {Vec3(0, 0, 0), Vec3(2, 4, 6), Vec3(0, 0, 6), Vec3(0, 4, 0),
                                        Vec3(2, 0, 0), Vec3(0, 4, 6), Vec3(2, 0, 6), Vec3(2, 4, 0)};
  EXPECT_EQ(c, expected);
  EXPECT_EQ(Utilities::MultiplyVector2(Vec2(2, 3), Vec2(4, -1)), Vec2(8, -3));
  EXPECT_EQ(Utilities::GetXY(Vec3(1, 2, 3)), Vec2(1, 2));
}

TEST(Utilities, RoundHalvesToEven) {
  // Ties go to the even neighbour: 0.5 becomes 0, 1.5 becomes 2 and -2.5 becomes -2.
  EXPECT_EQ(Utilities::Round(Vec3(0.5f, 1.5f, -2.5f), 0), Vec3(0, 2, -2));
  // 0.125 is exact in binary, so at two digits it is a true tie, 12.5 hundredths, and goes to 12.
  // A value such as 0.135 has no exact float and would not test the rule.
  const Vec3 r = Utilities::Round(Vec3(0.125f, 1, 1), 2);
  EXPECT_FLOAT_EQ(r.x, 0.12f);
  EXPECT_EQ(r.y, 1.0f);
  // A negative digit count rounds left of the decimal point: 1234.5 is 123.45 tens, which gives
  // 123 tens, or 1230.
  EXPECT_FLOAT_EQ(Utilities::Round(Vec3(1234.5f, 0, 0), -1).x, 1230.0f);
}

// Holds a tagged main camera at its default pose and a 540 by 1170 screen, so the expected screen
// centre is (270, 585). Objects with positive z are in front of the camera.
class UtilitiesSceneTest : public ::testing::Test {
 protected:
  UtilitiesSceneTest() {
    engine.CreateScene("test");
    engine.GetInput().SetScreenSize(540, 1170);
    SceneObject* o = engine.CreateObject("Main Camera");
    o->SetTag("MainCamera");
    camera = o->AddComponent<Camera>();
  }
  ~UtilitiesSceneTest() override { engine.Shutdown(); }

  // Builds a unit cube with a mesh but no collider. The bounds and screen-rectangle tests use it,
  // while the in-view test adds colliders to plain objects.
  SceneObject* Cube(Vec3 position) {
    SceneObject* o = engine.CreateObject("cube");
    o->GetTransform().SetPosition(position);
    o->AddComponent<MeshFilter>()->SetMesh(CreatePrimitiveMesh(PrimitiveType::Cube));
    o->AddComponent<MeshRenderer>();
    return o;
  }

  Engine engine;
  Camera* camera = nullptr;
};

TEST_F(UtilitiesSceneTest, BoundingBoxOfAllMeshesInLocalCoordinates) {
  SceneObject* parent = Cube(Vec3(5, 0, 0));
  SceneObject* child = engine.CreateObject("child");
  child->GetTransform().SetParent(&parent->GetTransform());
  child->GetTransform().SetLocalPosition(Vec3(100, 0, 0));  // ignored: mesh-local bounds
  auto mesh = std::make_shared<Mesh>();
  // Joined with the parent cube, which spans -0.5 to 0.5, these vertices leave the minimum at -0.5
  // and raise the maximum to (3,1,1). Neither the parent's offset of 5 nor the child's of 100
  // shows up in the result.
  mesh->SetVertices({Vec3(2, 0, 0), Vec3(3, 1, 1)});
  mesh->RecalculateBounds();
  child->AddComponent<MeshFilter>()->SetMesh(mesh);
  const auto c = Utilities::GetBoundingBoxVertices(*parent);
  EXPECT_EQ(c[0], Vec3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(c[1], Vec3(3, 1, 1));

  // Without meshes: the zero-size box at the origin.
  for (const Vec3& v : Utilities::GetBoundingBoxVertices(*engine.CreateObject("empty")))
    EXPECT_EQ(v, Vec3(0.0f));
}

TEST_F(UtilitiesSceneTest, WorldPointToScreenPointMeasuresYFromTheTop) {
  const Vec2i centre = Utilities::WorldPointToScreenPoint(Vec3(0, 0, 5));
  EXPECT_NEAR(centre.x, 270, 1);
  EXPECT_NEAR(centre.y, 585, 1);
  // An off-centre point is needed, because the screen centre maps to itself when y is flipped. The
  // camera's y is truncated before the subtraction: 700.6 would give 1170 - 700 = 470, whereas
  // truncating afterwards would give 469.
  const Vec3 p = camera->WorldToScreenPoint(Vec3(0.3f, 0.8f, 4));
  EXPECT_EQ(Utilities::WorldPointToScreenPoint(Vec3(0.3f, 0.8f, 4)),
            Vec2i(int(p.x), 1170 - int(p.y)));
}

TEST_F(UtilitiesSceneTest, ScreenBoundingRectIsClampedToTheScreen) {
  const RectI centre = Utilities::GetScreenBoundingRectInt(*Cube(Vec3(0, 0, 5)));
  EXPECT_GT(centre.width, 50);
  EXPECT_GT(centre.height, 50);
  EXPECT_NEAR(centre.x + centre.width / 2.0, 270, 2);
  EXPECT_NEAR(centre.y + centre.height / 2.0, 585, 2);

  // Entirely left of the screen: collapses onto the left edge.
  const RectI left = Utilities::GetScreenBoundingRectInt(*Cube(Vec3(-20, 0, 5)));
  // Both vertical edges clamp to 0, so the width is 0 and not negative.
  EXPECT_EQ(left.x, 0);
  EXPECT_EQ(left.width, 0);

  // Partly above the top: y starts at 0.
  const RectI top = Utilities::GetScreenBoundingRectInt(*Cube(Vec3(0, 2.9f, 5)));
  EXPECT_EQ(top.y, 0);
  // The cube spans y from 2.4 to 3.4, and its lower part is still on screen, so some height must
  // survive the clamp.
  EXPECT_GT(top.height, 0);

  EXPECT_EQ(Utilities::GetScreenBoundingRectInt(*engine.CreateObject("bare")), (RectI{0, 0, 0, 0}));
}

TEST_F(UtilitiesSceneTest, ObjectInViewByItsOrItsFirstChildsCollider) {
  EXPECT_FALSE(Utilities::IsObjectInCameraView(nullptr));
  SceneObject* front = engine.CreateObject("front");
  front->GetTransform().SetPosition(Vec3(0, 0, 5));
  front->AddComponent<BoxCollider>();
  EXPECT_TRUE(Utilities::IsObjectInCameraView(front));

  SceneObject* behind = engine.CreateObject("behind");
  behind->GetTransform().SetPosition(Vec3(0, 0, -5));
  behind->AddComponent<BoxCollider>();
  EXPECT_FALSE(Utilities::IsObjectInCameraView(behind));

  // Straddling the left frustum plane counts as in view.
  SceneObject* edge = engine.CreateObject("edge");
  // The box spans x from -1.9 to -0.9, so the test must use its extent and not just its centre.
  edge->GetTransform().SetPosition(Vec3(-1.4f, 0, 5));
  edge->AddComponent<BoxCollider>()->Size = Vec3(1.0f);
  EXPECT_TRUE(Utilities::IsObjectInCameraView(edge));

  SceneObject* parent = engine.CreateObject("parent");
  SceneObject* child = engine.CreateObject("child");
  child->GetTransform().SetParent(&parent->GetTransform());
  child->GetTransform().SetPosition(Vec3(0, 0, 3));
  // Adding a collider to the child is the sole change between this check and the last one, so the
  // parent's answer must come from the child.
  EXPECT_FALSE(Utilities::IsObjectInCameraView(parent));  // no collider at all: not in view
  child->AddComponent<BoxCollider>();
  EXPECT_TRUE(Utilities::IsObjectInCameraView(parent));
}

}  // namespace
}  // namespace kelvaron
