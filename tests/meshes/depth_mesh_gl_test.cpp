// Depth meshes drawn over the simulated room: the live mesh shows the true depth, a frozen mesh
// and a wrap stay where they were in the world while the camera moves, unfreezing returns to live
// depth, and snapshots are freed.
#include <gtest/gtest.h>

#include "depth_mesh_judge.hpp"
#include "engine/object_template.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/texture.hpp"
#include "meshes/material_wrap_controller.hpp"
#include "meshes/screen_space_depth_mesh_generator.hpp"
#include "meshes/screen_space_material_wrap_mesh.hpp"

namespace kelvaron::testing {
namespace {

class DepthMeshTest : public ::testing::TestWithParam<OrientedScreen> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
  template <typename T>
  static T* AddMesh(ArPhysicsScene& scene, const std::string& name) {
    SceneObject* object = scene.engine.CreateObject(name);
    object->SetActive(false);
    object->AddComponent<MeshFilter>();
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(DepthCodeMaterial());
    T* mesh = object->AddComponent<T>();
    object->SetActive(true);
    return mesh;
  }
  static void ExpectTrueDepth(const DepthMeshTally& t, double share) {
    ASSERT_GT(t.covered, 1000);
    EXPECT_GE(t.within, share * t.covered) << "of " << t.covered << " covered pixels";
  }
};

const Vec3 kFrom(0.0f, 1.45f, -0.9f), kAt(0.2f, 0.7f, 2.5f);
const Vec3 kMovedFrom(0.5f, 1.3f, -0.5f), kMovedAt(0.0f, 0.6f, 2.4f);

// The live mesh lies on the true surfaces where it is drawn and covers the view. Under the
// phone's depth (smoothed, noisy, with holes on dark and grazing surfaces) it is a little looser
// (measured 96.5 % within 3 % at worst), and it leaves out the bare far wall, where the phone has
// no depth.
TEST_P(DepthMeshTest, LiveMeshShowsTheTrueDepth) {
  struct Bounds {
    const char* sensor;
    double within;     // share of the drawn pixels within 3 % of the true depth
    double uncovered;  // most pixels left empty, as a share of those drawn
  };
  for (const Bounds bounds : {Bounds{"ideal", 0.95, 0.05}, Bounds{"phone", 0.93, 1.0}}) {
    SCOPED_TRACE(bounds.sensor);
    ArPhysicsScene scene(GetParam().size, GetParam().orientation, "room", bounds.sensor);
    ASSERT_TRUE(scene.runtime) << scene.error;
    auto* generator = AddMesh<ScreenSpaceDepthMeshGenerator>(scene, "Depth Mesh");
    scene.View(kFrom, kAt);
    scene.Step(4);
    ASSERT_TRUE(generator->Initialized());
    const DepthMeshTally t = JudgeDepthMesh(scene, 0.03f);
    ExpectTrueDepth(t, bounds.within);
    EXPECT_LT(t.uncovered, bounds.uncovered * t.covered) << "the mesh covers the view";
  }
}

TEST_P(DepthMeshTest, FrozenMeshesAndWrapsStayFixedInTheWorld) {
  ArPhysicsScene scene(GetParam().size, GetParam().orientation);
  ASSERT_TRUE(scene.runtime) << scene.error;
  auto* generator = AddMesh<ScreenSpaceDepthMeshGenerator>(scene, "Depth Mesh");
  scene.View(kFrom, kAt);
  scene.Step(4);
  generator->FreezeDepthFrame();
  ASSERT_TRUE(generator->Snapshot());
  std::weak_ptr<Texture2D> firstSnapshot = generator->Snapshot();
  generator->FreezeDepthFrame();  // a second freeze replaces (and frees) the first snapshot
  EXPECT_TRUE(firstSnapshot.expired());
  scene.View(kMovedFrom, kMovedAt);
  scene.Step(3);
  // Seen from the new pose, what the frozen mesh shows is still the true depth where it covers.
  ExpectTrueDepth(JudgeDepthMesh(scene, 0.03f), 0.9);

  std::weak_ptr<Texture2D> snapshot = generator->Snapshot();
  generator->GetTransform().SetLocalPosition(Vec3(1, 2, 3));
  generator->UnfreezeDepthFrame();
  EXPECT_TRUE(snapshot.expired());
  EXPECT_EQ(generator->GetTransform().LocalPosition(), Vec3(0.0f));
  scene.Step();
  ExpectTrueDepth(JudgeDepthMesh(scene, 0.03f), 0.95);
  scene.engine.Destroy(&generator->GetObject());

  // A wrap takes its snapshot in its second frame and keeps it.
  auto* wrap = AddMesh<ScreenSpaceMaterialWrapMesh>(scene, "Wrap");
  scene.View(kFrom, kAt);
  scene.Step(3);
  ASSERT_TRUE(wrap->FrameGrabbed());
  scene.View(kMovedFrom, kMovedAt);
  scene.Step(3);
  ExpectTrueDepth(JudgeDepthMesh(scene, 0.03f), 0.9);
  std::weak_ptr<Texture2D> wrapSnapshot = wrap->Snapshot();
  wrap->ClearFrame();
  EXPECT_TRUE(wrapSnapshot.expired());
}

TEST_P(DepthMeshTest, WrapsKeepTheirOwnSnapshotAndClearingRemovesOnlyWraps) {
  ArPhysicsScene scene(GetParam().size, GetParam().orientation);
  ASSERT_TRUE(scene.runtime) << scene.error;
  SceneObject* root = scene.engine.CreateObject("MaterialWrapMeshes");
  auto* controller = root->AddComponent<MaterialWrapController>();
  controller->MaterialWrapPrefab =
      scene.engine.GetAssets().Load<ObjectTemplate>("templates/material_wrap.json");
  ASSERT_TRUE(controller->MaterialWrapPrefab);
  SceneObject* other = scene.engine.CreateObject("Not a wrap");
  other->GetTransform().SetParent(&root->GetTransform());
  scene.View(kFrom, kAt);
  scene.Step(3);
  controller->SetWrapMaterial(7);  // out of range: the template's material
  controller->CreateMaterialWrap();
  scene.Step(4);
  scene.View(kMovedFrom, kMovedAt);
  scene.Step(2);
  controller->SetWrapMaterial(0);
  controller->CreateMaterialWrap();
  scene.Step(4);
  EXPECT_EQ(controller->MaterialCount(), 2);
  std::vector<ScreenSpaceMaterialWrapMesh*> wraps;
  for (Transform* child : root->GetTransform().Children())
    if (auto* w = child->Object().GetComponent<ScreenSpaceMaterialWrapMesh>()) wraps.push_back(w);
  ASSERT_EQ(wraps.size(), 2u);
  ASSERT_TRUE(wraps[0]->Snapshot() && wraps[1]->Snapshot());
  EXPECT_NE(wraps[0]->Snapshot(), wraps[1]->Snapshot());
  auto* renderer = wraps[0]->GetComponent<MeshRenderer>();
  EXPECT_NE(renderer->SharedMaterial()->GetMatrix("_VertexModelTransform"),
            wraps[1]->GetComponent<MeshRenderer>()->SharedMaterial()->GetMatrix(
                "_VertexModelTransform"));
  controller->ClearAllMeshes();
  scene.Step();
  EXPECT_EQ(controller->MaterialCount(), 0);
  EXPECT_EQ(root->GetTransform().ChildCount(), 1) << "only the wraps go";
}

INSTANTIATE_TEST_SUITE_P(Screens, DepthMeshTest, ::testing::ValuesIn(kScreens),
                         [](const auto& p) { return ScreenName(p.param); });

}  // namespace
}  // namespace kelvaron::testing
