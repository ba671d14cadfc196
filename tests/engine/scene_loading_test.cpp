// Additive asynchronous scene loads and unloads, the active scene, objects kept across loads, and
// finding objects by name, tag and component type.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_component.hpp"

namespace kelvaron {
namespace {

using testing::CallLog;
using ::testing::ElementsAre;
using testing::RecordingComponent;

// Gives each test one scene file to load by name: a root and a nested child that both carry a
// RecordingComponent, so the hook calls of both levels show up in the shared call log.
class SceneLoadingTest : public testing::EngineFixture {
 protected:
  SceneLoadingTest() {
    UseTempAssets();
    files.Write("scenes/demo.json", R"({"name": "Demo", "objects": [
      {"name": "DemoRoot", "components": [{"type": "RecordingComponent"}],
       "children": [{"name": "DemoChild", "components": [{"type": "RecordingComponent"}]}]}]})");
  }
};

TEST_F(SceneLoadingTest, AnAdditiveLoadIsDoneAtTheStartOfTheNextFrameAndItsComponentsStartThere) {
  SceneObject* base = Create("Base");
  auto op = engine.LoadSceneAsync("Demo");
  // Asking for the load changes nothing yet: until a frame runs the operation stays pending and a
  // lookup by name gives null, so callers must not reach for the scene's objects right after the
  // call.
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(engine.GetSceneByName("Demo"), nullptr);
  Frames(1);
  ASSERT_TRUE(op->IsDone());
  EXPECT_FALSE(op->Failed()) << op->Error();
  EXPECT_FLOAT_EQ(op->Progress(), 1);
  Scene* demo = engine.GetSceneByName("Demo");
  ASSERT_NE(demo, nullptr);
  EXPECT_TRUE(demo->IsLoaded());
  EXPECT_EQ(op->LoadedScene(), demo);
  EXPECT_EQ(engine.ActiveScene(), scene) << "the base scene stays active";
  EXPECT_EQ(base->GetScene(), scene);
  EXPECT_EQ(engine.Find("DemoChild")->GetScene(), demo) << "children belong to their root's scene";
  // The single frame holds the whole sequence. A load finishing later in the frame, after the
  // Start and Update passes, would leave those entries out.
  EXPECT_THAT(CallLog::Shared().For("DemoRoot"),
              ElementsAre("OnCreate", "OnEnable", "Start", "Update", "LateUpdate"));
  EXPECT_THAT(engine.LoadedScenes(), ElementsAre(scene, demo));
  EXPECT_EQ(engine.CreateObject("Spawned")->GetScene(), scene)
      << "new objects go to the active scene";
}

TEST_F(SceneLoadingTest, UnloadingDestroysTheScenesObjectsAtTheEndOfTheFrameButNotKeptOnes) {
  Scene* demo = nullptr;
  // LoadScene finishes before it returns and gives back error text, which is empty on success.
  ASSERT_EQ(engine.LoadScene("Demo", &demo), "");
  // The object begins in the demo scene; DontDestroyOnLoad then moves it to a scene of its own,
  // which is why it outlives demo.
  SceneObject* kept = engine.CreateObject("Kept", demo);
  engine.DontDestroyOnLoad(kept);
  EXPECT_EQ(kept->GetScene(), engine.DontDestroyOnLoadScene());
  SceneObject* late = nullptr;
  std::shared_ptr<AsyncOperation> op;
  auto* actor = Create("Actor")->AddComponent<RecordingComponent>();
  // The unload is asked from inside a hook so that it falls in the middle of a frame. Asked
  // between frames it completes at once, and the pending state checked here would never be seen.
  actor->OnHook = [&](RecordingComponent& self, const std::string& hook) {
    // The callback receives other hooks too, so it filters for Update, and a filled op keeps a
    // later Update from asking again.
    if (hook != "Update" || op) return;
    op = self.GetEngine().UnloadSceneAsync(demo);
    // Created in the scene after the unload was asked: it goes with the scene.
    late = self.GetEngine().CreateObject("Late", demo);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(self.GetEngine().UnloadSceneAsync(demo), op) << "asked twice, one operation";
  };
  Ref<SceneObject> lateRef;
  Frames(1);
  ASSERT_TRUE(op);
  EXPECT_TRUE(op->IsDone());
  EXPECT_FALSE(op->Failed());
  EXPECT_EQ(CallLog::Shared().Count("DemoRoot.OnDestroy"), 1);
  EXPECT_EQ(CallLog::Shared().Count("DemoChild.OnDestroy"), 1);
  EXPECT_EQ(LiveObjectsNamed("DemoRoot") + LiveObjectsNamed("Late"), 0);
  EXPECT_FALSE(demo->IsLoaded()) << "the scene pointer stays valid and says so";
  EXPECT_EQ(engine.GetSceneByName("Demo"), nullptr);
  EXPECT_EQ(engine.Find("Kept"), kept);
  EXPECT_EQ(engine.ActiveScene(), scene);

  // A refused request comes back already done and failed, so code that waits on IsDone must also
  // check Failed.
  auto again = engine.UnloadSceneAsync(demo);
  EXPECT_TRUE(again->IsDone());
  EXPECT_TRUE(again->Failed()) << "an unloaded scene cannot be unloaded again";
}

TEST_F(SceneLoadingTest, UnloadingTheActiveSceneHandsActivityToTheNextLoadedOne) {
  Scene* demo = nullptr;
  ASSERT_EQ(engine.LoadScene("Demo", &demo), "");
  engine.UnloadSceneAsync(scene);  // outside a frame: at once
  // No frame has run since the request, so the active scene has changed by the time the call
  // returns. With two scenes loaded, demo is the only one left to take over.
  EXPECT_EQ(engine.ActiveScene(), demo);
  EXPECT_FALSE(scene->IsLoaded());
}

TEST_F(SceneLoadingTest, ObjectsAreFoundByNameTagAndComponentTypeWithInactiveOnesWhereAsked) {
  // Both objects share a name and later a tag, so single lookups have to choose one and the lists
  // have to show their order.
  SceneObject* a = Create("Same");
  SceneObject* b = Create("Same");
  a->SetTag("Andy");
  b->SetTag("Andy");
  auto* ra = a->AddComponent<RecordingComponent>();
  auto* rb = b->AddComponent<RecordingComponent>();
  EXPECT_EQ(engine.Find("Same"), a) << "the first in creation order";
  EXPECT_EQ(engine.FindWithTag("Andy"), a);
  EXPECT_THAT(engine.FindObjectsWithTag("Andy"), ElementsAre(a, b));
  EXPECT_THAT(engine.FindObjectsOfType<RecordingComponent>(), ElementsAre(ra, rb));

  // The two are switched off in different ways: a is an inactive object, while rb is a disabled
  // component on an active object. Name and tag lookups therefore skip just a, but the component
  // lookup skips both ra and rb.
  a->SetActive(false);
  rb->SetEnabled(false);
  EXPECT_EQ(engine.Find("Same"), b);
  EXPECT_THAT(engine.FindObjectsWithTag("Andy"), ElementsAre(b));
  EXPECT_TRUE(engine.FindObjectsOfType<RecordingComponent>().empty());
  EXPECT_THAT(engine.FindObjectsOfType<RecordingComponent>(true), ElementsAre(ra, rb));
  EXPECT_EQ(engine.FindObjectOfType<RecordingComponent>(true), ra);

  SceneObject* child = Create("Child");
  child->GetTransform().SetParent(&a->GetTransform());
  auto* rc = child->AddComponent<Component>();
  EXPECT_EQ(a->GetComponentInChildren<Component>(), nullptr) << "the parent is inactive";
  EXPECT_EQ(a->GetComponentInChildren<RecordingComponent>(true), ra);
  // The search begins at the object itself and accepts derived types, so ra counts as a Component
  // and comes before the child's rc.
  EXPECT_THAT(a->GetComponentsInChildren<Component>(true), ElementsAre(ra, rc));
  // Unlike the downward search, this one finds ra on the inactive parent without being asked for
  // inactive objects.
  EXPECT_EQ(child->GetComponentInParent<RecordingComponent>(), ra);
}

}  // namespace
}  // namespace kelvaron
