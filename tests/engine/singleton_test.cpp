// Singleton<T>: finding the one placed in the scenes, creating one that survives scene loads, two
// placed, and no instance for the rest of the run once one has been destroyed. Class-level state
// lives for the whole test program, so each case has a class of its own.
#include <gtest/gtest.h>

#include "engine/singleton.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron {
namespace {

// Each class passes itself as the template argument, so each gets its own instantiation of
// Singleton with its own statics. Destroying a QuittingService, for example, leaves PlacedService
// untouched.
class CreatedService : public Singleton<CreatedService> {};
class PlacedService : public Singleton<PlacedService> {};
class TwicePlacedService : public Singleton<TwicePlacedService> {};
class QuittingService : public Singleton<QuittingService> {};
class UnloadedService : public Singleton<UnloadedService> {};
class SelfAskingService : public Singleton<SelfAskingService> {
 public:
  // Holds what the nested Instance() call returned during creation, so the test can compare it
  // with the result of the outer call.
  SelfAskingService* seenInOnCreate = nullptr;
  void OnCreate() override { seenInOnCreate = Instance(); }
};
// Overrides OnDestroy without calling the base: destruction must still count.
class ForgetfulService : public Singleton<ForgetfulService> {
 public:
  void OnDestroy() override {}
};
KELVARON_REGISTER_CLASS(CreatedService, [](auto&) {})

class SingletonTest : public testing::EngineFixture {};

TEST_F(SingletonTest, WithNoneInTheScenesTheFirstCallCreatesOneThatSurvivesSceneLoads) {
  CreatedService* first = CreatedService::Instance();
  ASSERT_NE(first, nullptr);
  SceneObject& object = first->GetObject();
  EXPECT_EQ(object.Name(), "(singleton) CreatedService");
  // Living in this scene is what carries the object through the unload of the base scene below.
  EXPECT_EQ(object.GetScene(), engine.DontDestroyOnLoadScene());
  EXPECT_EQ(CreatedService::Instance(), first);
  EXPECT_EQ(engine.FindObjectsOfType<CreatedService>().size(), 1u);
  EXPECT_EQ(LiveObjectsNamed("Singleton"), 0) << "renamed once its component is on";
  // Outside a frame the unload is complete on return. Had the singleton lived in this scene, it
  // would have been destroyed and the next call would give null.
  engine.UnloadSceneAsync(scene);
  EXPECT_EQ(CreatedService::Instance(), first);
  EXPECT_EQ(log.Entries().size(), 0u) << "nothing is logged";
}

TEST_F(SingletonTest, OnePlacedInTheSceneIsReturnedAndNothingIsCreated) {
  auto* placed = Create("Planes")->AddComponent<PlacedService>();
  // Counted before the first Instance() call, so an equal count afterwards shows that the call
  // added no object.
  const std::size_t objects = engine.Objects().size();
  EXPECT_EQ(PlacedService::Instance(), placed);
  EXPECT_EQ(engine.Objects().size(), objects);
  EXPECT_EQ(placed->GetObject().Name(), "Planes");
}

TEST_F(SingletonTest, TwoPlacedGiveTheFirstFoundWithoutCreatingOrLogging) {
  auto* first = Create("One")->AddComponent<TwicePlacedService>();
  Create("Two")->AddComponent<TwicePlacedService>();
  const std::size_t objects = engine.Objects().size();
  EXPECT_EQ(TwicePlacedService::Instance(), first);
  // The second call checks that the choice between the two is stable.
  EXPECT_EQ(TwicePlacedService::Instance(), first);
  EXPECT_EQ(engine.Objects().size(), objects);
  EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(SingletonTest, OnceAnyInstanceIsDestroyedNoneIsHandedOutForTheRestOfTheRun) {
  auto* extra = Create("Extra")->AddComponent<QuittingService>();
  QuittingService* instance = QuittingService::Instance();
  ASSERT_EQ(instance, extra);
  auto* other = Create("Other")->AddComponent<QuittingService>();
  // The instance handed out earlier is still alive, yet the next call gives null: losing any
  // component of the class ends it for this engine, without a frame having to pass.
  engine.Destroy(other);  // not the handed-out one
  EXPECT_EQ(QuittingService::Instance(), nullptr);
  Create("Later")->AddComponent<QuittingService>();
  EXPECT_EQ(QuittingService::Instance(), nullptr) << "also for one created later";
  // Running frames does not lift the state either; a new engine does, as the last test shows.
  Frames(2);
  EXPECT_EQ(QuittingService::Instance(), nullptr);
}

TEST_F(SingletonTest, UnloadingTheSceneThatHoldsOneEntersTheQuittingState) {
  auto* placed = Create("Placed")->AddComponent<UnloadedService>();
  ASSERT_EQ(UnloadedService::Instance(), placed);
  // Here the component goes down with its scene instead of through Destroy. The old pointer must
  // not be used after this, so the test looks only at what Instance() returns.
  engine.UnloadSceneAsync(scene);
  EXPECT_EQ(UnloadedService::Instance(), nullptr);
}

TEST_F(SingletonTest, DestructionCountsEvenWhenTheClassOverridesOnDestroy) {
  ForgetfulService* instance = ForgetfulService::Instance();
  ASSERT_NE(instance, nullptr);
  // This destroys the whole object, where the earlier test destroyed just the component; both
  // routes have to be noticed.
  engine.Destroy(&instance->GetObject());
  EXPECT_EQ(ForgetfulService::Instance(), nullptr);
}

TEST_F(SingletonTest, TheLockIsReentrantSoTheNewInstanceMayAskForItselfWhileCreated) {
  // OnCreate runs while the outer Instance() call still holds the lock, on the same thread. A
  // plain mutex would block there, and a nested call that missed the half-made instance would
  // create a second one, which the count of 1 rules out.
  SelfAskingService* instance = SelfAskingService::Instance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->seenInOnCreate, instance);
  EXPECT_EQ(engine.FindObjectsOfType<SelfAskingService>().size(), 1u);
}

// A plain TEST, because the fixture brings an engine of its own and this case needs a moment with
// none.
TEST(SingletonRuns, ANewEngineIsANewRun) {
  class RunService : public Singleton<RunService> {};
  EXPECT_EQ(RunService::Instance(), nullptr) << "no engine, no instance";
  {
    Engine first;
    ASSERT_NE(RunService::Instance(), nullptr);
  }  // shutting down destroys it: quitting for that run
  // The statics still carry the quitting state from the first engine, so a new engine has to make
  // creation possible again.
  Engine second;
  RunService* fresh = RunService::Instance();
  ASSERT_NE(fresh, nullptr);
  // Comparing engines makes sure the instance was made for the second run and is not a leftover of
  // the first.
  EXPECT_EQ(&fresh->GetEngine(), &second);
}

}  // namespace
}  // namespace kelvaron
