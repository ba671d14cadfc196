// Hooks that destroy their own object while the engine is still walking it, outside a frame (a
// scene loaded before the first frame): the destruction waits for the walk, never frees under it.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::testing {
namespace {

// Stands for a component that allows only one of its kind and removes any later copy at once.
class SelfDestroyingOnCreate : public Component {
 public:
  void OnCreate() override { GetEngine().Destroy(&GetObject()); }
};

class SelfDestroyingOnEnable : public Component {
 public:
  void OnEnable() override { GetEngine().Destroy(&GetObject()); }
};

// Counts OnDisable calls, which run while the object is being torn down.
class DisableCounter : public Component {
 public:
  static inline int disabled = 0;
  void OnDisable() override { ++disabled; }
};

KELVARON_REGISTER_CLASS(SelfDestroyingOnCreate, [](auto&) {})
KELVARON_REGISTER_CLASS(SelfDestroyingOnEnable, [](auto&) {})

class DestroyInHookTest : public EngineFixture {};

TEST_F(DestroyInHookTest, ObjectsDestroyedByTheirOwnHooksDuringALoadAreGoneAfterIt) {
  UseTempAssets();
  files.Write("scenes/self.json", R"({"name": "Self", "objects": [
      {"name": "A", "components": [{"type": "SelfDestroyingOnCreate"}],
       "children": [{"name": "A child"}]},
      {"name": "B", "components": [{"type": "SelfDestroyingOnEnable"}]},
      {"name": "Kept"}]})");
  EXPECT_EQ(engine.LoadScene("self"), "");
  EXPECT_EQ(LiveObjectsNamed("A"), 0);
  EXPECT_EQ(LiveObjectsNamed("A child"), 0);
  EXPECT_EQ(LiveObjectsNamed("B"), 0);
  EXPECT_EQ(LiveObjectsNamed("Kept"), 1);
  Frames(2);
  EXPECT_EQ(LiveObjectsNamed("Kept"), 1);
}

TEST_F(DestroyInHookTest, ActivatingAnObjectWhoseHookDestroysItOutsideAFrame) {
  SceneObject* parent = Create("Parent");
  parent->SetActive(false);
  SceneObject* child = Create("Child");
  child->GetTransform().SetParent(&parent->GetTransform());
  child->AddComponent<SelfDestroyingOnEnable>();
  Ref<SceneObject> childRef(child);
  parent->SetActive(true);  // the walk enables the child, whose hook destroys it
  EXPECT_FALSE(childRef);
  EXPECT_EQ(parent->GetTransform().ChildCount(), 0);
}

TEST_F(DestroyInHookTest, DestroyingAtOnceAnObjectWithSeveralComponentsOutsideAFrame) {
  DisableCounter::disabled = 0;
  SceneObject* object = Create("Several");
  for (int i = 0; i < 3; ++i) object->AddComponent<DisableCounter>();
  SceneObject* child = Create("Child");
  child->GetTransform().SetParent(&object->GetTransform());
  child->AddComponent<DisableCounter>();
  Ref<SceneObject> ref(object);
  engine.DestroyImmediate(object);
  EXPECT_FALSE(ref);
  EXPECT_EQ(DisableCounter::disabled, 4);
  EXPECT_EQ(LiveObjectsNamed("Child"), 0);
}

}  // namespace
}  // namespace kelvaron::testing
