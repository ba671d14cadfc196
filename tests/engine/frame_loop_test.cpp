// The frame loop: the order of hooks within a frame, start before a component's first frame,
// activation, destruction at the end of the frame and references that read as absent afterwards,
// failing hooks, the physics step and the clocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_component.hpp"

namespace kelvaron {
namespace {

using testing::CallLog;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::HookDriver;
using testing::RecordingComponent;

// Records one line per wait kind each time one of its looping sequences wakes up.
class SequencedRecorder : public RecordingComponent {
 public:
  // The base Start is called first, so "Start" enters the log before anything a sequence records.
  // Each wait kind has its own sequence, so that one kind of wait never delays another.
  void Start() override {
    RecordingComponent::Start();
    StartSequence(Loop<NextFrame>("seq.NextFrame"));
    StartSequence(Loop<EndOfFrame>("seq.EndOfFrame"));
    StartSequence(Loop<PhysicsStep>("seq.PhysicsStep"));
    StartSequence(Seconds002());
  }

 private:
  // The label is taken by value because a coroutine keeps its parameters in its own frame: a
  // reference to the temporary string would dangle after the first wait.
  template <typename Wait>
  Sequence Loop(std::string what) {
    // The loop has no end of its own; it goes back to waiting after each record, which gives one
    // line per wake-up.
    while (true) {
      co_await Wait{};
      Record(what);
    }
  }
  Sequence Seconds002() {
    while (true) {
      co_await Seconds{0.02};
      Record("seq.Seconds");
    }
  }
};
KELVARON_REGISTER_CLASS(SequencedRecorder, [](auto&) {})

class Throwing : public Component {
 public:
  // Throws on each call, so the number of logged errors equals the number of times the engine
  // called it.
  void Update() override { throw std::runtime_error("broken on purpose"); }
};
KELVARON_REGISTER_CLASS(Throwing, [](auto&) {})

class FrameLoopTest : public testing::EngineFixture {
 protected:
  // All recorders write to one shared log, which is what makes the order between different objects
  // visible.
  const std::vector<std::string>& Calls() { return CallLog::Shared().Calls(); }
};

TEST_F(FrameLoopTest, HooksRunInTheEnginesFrameOrder) {
  HookDriver driver;  // stands in for physics, the renderer and the UI
  // The engine is handed a plain pointer to a local variable, so the driver has to be removed
  // again before this test returns.
  engine.AddSystem(&driver);
  auto* a = Create("A")->AddComponent<SequencedRecorder>();
  auto* b = Create("B")->AddComponent<RecordingComponent>();
  EXPECT_THAT(Calls(), ElementsAre("A.OnCreate", "A.OnEnable", "B.OnCreate", "B.OnEnable"))
      << "created outside a frame: creation and enable at once";

  // Drops the creation hooks, so the exact list below holds just what one frame produces.
  CallLog::Shared().Clear();
  Frames(1);
  // First frame: the physics step comes before pending starts, so nobody gets FixedUpdate yet;
  // the end-of-frame sequence started in Start wakes in this same frame.
  EXPECT_THAT(Calls(), ElementsAreArray<std::string>({"system.PhysicsStep",
                                                      "system.BeginFrame",
                                                      "A.Start",
                                                      "B.Start",
                                                      "A.Update",
                                                      "B.Update",
                                                      "A.LateUpdate",
                                                      "B.LateUpdate",
                                                      "system.Render",
                                                      "A.OnPreRender",
                                                      "B.OnPreRender",
                                                      "A.OnRenderImage",
                                                      "B.OnRenderImage",
                                                      "A.OnPostRender",
                                                      "B.OnPostRender",
                                                      "system.Ui",
                                                      "A.OnGui",
                                                      "B.OnGui",
                                                      "A.seq.EndOfFrame",
                                                      "system.EndFrame"}));

  CallLog::Shared().Clear();
  // The hook stays on A after B is gone, so it captures a Ref and not a pointer: once B is
  // destroyed the Ref reads as absent and the condition fails.
  a->OnHook = [b = Ref<RecordingComponent>(b)](RecordingComponent& self, const std::string& hook) {
    if (hook == "Update" && b) self.GetEngine().Destroy(&b->GetObject());
  };
  // Both components have started by now, so FixedUpdate and contacts appear. B still gets those
  // because they precede A's Update. The waits wake at their own places: the physics one after the
  // contacts, the next-frame and timed ones between Update and LateUpdate, the end-of-frame one
  // after the UI. B's OnDisable and OnDestroy follow that last one, before the systems' EndFrame.
  Frames(1);
  EXPECT_THAT(
      Calls(),
      ElementsAreArray<std::string>(
          {"A.FixedUpdate",    "B.FixedUpdate",     "system.PhysicsStep", "A.OnContactBegin",
           "B.OnContactBegin", "A.seq.PhysicsStep", "system.BeginFrame",
           "A.Update",  // B, destroyed in A's Update, no longer acts
           "A.seq.NextFrame",  "A.seq.Seconds",     "A.LateUpdate",       "system.Render",
           "A.OnPreRender",    "A.OnRenderImage",   "A.OnPostRender",     "system.Ui",
           "A.OnGui",          "A.seq.EndOfFrame",  "B.OnDisable",        "B.OnDestroy",
           "system.EndFrame"}));
  // The engine belongs to the fixture and outlives the driver, so leaving it registered would
  // leave a dangling pointer.
  engine.RemoveSystem(&driver);
}

// Follows two late arrivals, one created in another component's Start and one in another's Update,
// to show where in the frame the door closes for new components.
TEST_F(FrameLoopTest, StartRunsOnceBeforeAComponentsFirstFrameHook) {
  auto* spawner = Create("Spawner")->AddComponent<RecordingComponent>();
  RecordingComponent* fromUpdate = nullptr;
  RecordingComponent* fromStart = nullptr;
  spawner->OnHook = [&](RecordingComponent& self, const std::string& hook) {
    // Update runs each frame, so the pointer doubles as a flag: without it a new object would
    // appear in every one of the three frames.
    if (hook == "Update" && !fromUpdate)
      fromUpdate = self.GetEngine().CreateObject("FromUpdate")->AddComponent<RecordingComponent>();
  };
  auto* starter = Create("Starter")->AddComponent<RecordingComponent>();
  starter->OnHook = [&](RecordingComponent& self, const std::string& hook) {
    // No such flag is needed here, because Start runs once per component.
    if (hook == "Start")
      fromStart = self.GetEngine().CreateObject("FromStart")->AddComponent<RecordingComponent>();
  };
  Frames(1);
  // Added in another's Start: starts in the same pass and gets this frame's Update.
  EXPECT_THAT(CallLog::Shared().For("FromStart"),
              ElementsAre("OnCreate", "OnEnable", "Start", "Update", "LateUpdate"));
  // Added in an Update: created and enabled at once, but no hook of this frame any more.
  EXPECT_THAT(CallLog::Shared().For("FromUpdate"), ElementsAre("OnCreate", "OnEnable"));
  // In this frame the physics step comes before the pending Start, so the list grows by Start,
  // Update and LateUpdate but has no FixedUpdate.
  Frames(1);
  // Its first FixedUpdate waits for its Start: nothing runs before Start.
  EXPECT_THAT(CallLog::Shared().For("FromUpdate"),
              ElementsAre("OnCreate", "OnEnable", "Start", "Update", "LateUpdate"));
  // One more frame brings the first FixedUpdate, while the count of Start stays at one.
  Frames(1);
  EXPECT_EQ(CallLog::Shared().Count("FromUpdate.Start"), 1);
  EXPECT_EQ(CallLog::Shared().Count("FromUpdate.FixedUpdate"), 1);
}

TEST_F(FrameLoopTest, InactiveObjectsAndDisabledComponentsWaitToBeCreatedAndStarted) {
  SceneObject* parent = Create("Parent");
  // The parent is switched off before the child gets its component; otherwise OnCreate and
  // OnEnable would run as soon as the component is attached.
  parent->SetActive(false);
  SceneObject* child = Create("Child");
  child->GetTransform().SetParent(&parent->GetTransform());
  auto* onChild = child->AddComponent<RecordingComponent>();
  // Disabled before it is attached, as scene files give it.
  auto disabledShared = std::make_shared<RecordingComponent>();
  // Attaching an enabled component to an active object outside a frame calls OnEnable at once, so
  // the flag has to be cleared on the detached component first.
  disabledShared->SetEnabled(false);
  auto* disabled =
      static_cast<RecordingComponent*>(Create("Disabled")->AddComponent(disabledShared));
  Frames(2);
  EXPECT_TRUE(CallLog::Shared().For("Child").empty()) << "nothing runs under an inactive parent";
  EXPECT_THAT(CallLog::Shared().For("Disabled"), ElementsAre("OnCreate"))
      << "a disabled component is created with its object, but neither enabled nor started";
  // The child's own flag is untouched by its parent. Only the state derived from the whole chain
  // of parents is false, and that is the one the hooks follow.
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());

  // Each object was held back by a different cause, an inactive parent and a disabled component.
  // Once both are lifted, the two catch up in the same way within one frame, again without
  // FixedUpdate since the physics step precedes Start.
  parent->SetActive(true);
  disabled->SetEnabled(true);
  Frames(1);
  EXPECT_THAT(CallLog::Shared().For("Child"),
              ElementsAre("OnCreate", "OnEnable", "Start", "Update", "LateUpdate"));
  EXPECT_THAT(CallLog::Shared().For("Disabled"),
              ElementsAre("OnCreate", "OnEnable", "Start", "Update", "LateUpdate"));

  // Deactivating and reactivating the parent propagates to the child; the component does not
  // start or get created again, and a component disabled meanwhile stays disabled.
  CallLog::Shared().Clear();
  parent->SetActive(false);
  // Disabling while the parent is inactive adds no second OnDisable, as the component has already
  // had one, but it is remembered: the parent's return on the next line does not enable it.
  onChild->SetEnabled(false);
  parent->SetActive(true);
  EXPECT_THAT(CallLog::Shared().For("Child"), ElementsAre("OnDisable"));
  onChild->SetEnabled(true);
  // Unlike the first frame after creation, this one includes FixedUpdate, because the component
  // started long ago and does not wait for a Start again.
  Frames(1);
  EXPECT_THAT(CallLog::Shared().For("Child"),
              ElementsAre("OnDisable", "OnEnable", "FixedUpdate", "Update", "LateUpdate"));
}

TEST_F(FrameLoopTest, DestroyingTakesEffectAtTheEndOfTheFrameAndReferencesThenReadAsAbsent) {
  SceneObject* parent = Create("Parent");
  SceneObject* child = Create("Child");
  child->GetTransform().SetParent(&parent->GetTransform());
  auto* childRecorder = child->AddComponent<RecordingComponent>();
  SceneObject* keeper = Create("Keeper");
  auto* dropped = keeper->AddComponent<RecordingComponent>();
  dropped->Label = "Dropped";
  // These references do not keep their targets alive. They are taken before the destruction so
  // that the same variables can be read during the frame, when they still hold, and after it, when
  // they must be empty.
  Ref<SceneObject> parentRef = parent;
  Ref<SceneObject> childRef = child;
  Ref<RecordingComponent> childComponentRef = childRecorder;
  Ref<RecordingComponent> droppedRef = dropped;
  // Lets the components start first, so that the next frame can give them FixedUpdate before they
  // are destroyed.
  Frames(1);

  bool sawDuringFrame = false;
  auto* actor = Create("Actor")->AddComponent<RecordingComponent>();
  actor->OnHook = [&](RecordingComponent& self, const std::string& hook) {
    // The hook is called for each recorded hook and again in the second frame; by then the parent
    // reference is empty, which stops a second Destroy.
    if (hook != "Update" || !parentRef) return;
    Engine& e = self.GetEngine();
    // Only the parent and one component are destroyed by name. The child is never passed to
    // Destroy, yet it must vanish from searches at the same moment as its parent.
    e.Destroy(parentRef.Get());
    e.Destroy(droppedRef.Get());
    // Still there until the frame ends, but no longer found or acting.
    sawDuringFrame = parentRef && childComponentRef && droppedRef && !e.Find("Parent") &&
                     !e.Find("Child") && e.FindObjectsOfType<RecordingComponent>().size() == 1;
  };
  CallLog::Shared().Clear();
  Frames(2);  // the actor starts and acts in the first
  EXPECT_TRUE(sawDuringFrame);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef) << "children go with their parent";
  EXPECT_FALSE(childComponentRef);
  EXPECT_EQ(childComponentRef.Get(), nullptr);
  EXPECT_FALSE(droppedRef);
  EXPECT_EQ(keeper->GetComponent<RecordingComponent>(), nullptr)
      << "a destroyed component leaves its object";
  EXPECT_FALSE(keeper->IsDestroyed());
  // The child was created before the actor, so its Update in that frame has already run when the
  // actor destroys the parent. LateUpdate is missing because it would come after.
  EXPECT_THAT(CallLog::Shared().For("Child"),
              ElementsAre("FixedUpdate", "Update", "OnDisable", "OnDestroy"))
      << "from the moment it is destroyed a component gets no hook until OnDisable and OnDestroy";
  EXPECT_EQ(LiveObjectsNamed("Parent") + LiveObjectsNamed("Child"), 0);

  // Outside a frame, destruction is immediate.
  Ref<SceneObject> keeperRef = keeper;
  engine.Destroy(keeper);
  EXPECT_FALSE(keeperRef);
}

// Mixes both kinds of destruction in one hook. The deferred one is requested first, so it is
// already pending when the immediate one runs.
TEST_F(FrameLoopTest, DestroyImmediateLeavesOtherPendingDestructionsForTheEndOfTheFrame) {
  auto* later = Create("Later")->AddComponent<RecordingComponent>();
  auto* now = Create("Now")->AddComponent<RecordingComponent>();
  auto* actor = Create("Actor")->AddComponent<RecordingComponent>();
  int laterDestroyedAt = -1;
  actor->OnHook = [&](RecordingComponent& self, const std::string& hook) {
    if (hook != "Update" || laterDestroyedAt >= 0) return;
    self.GetEngine().Destroy(&later->GetObject());
    self.GetEngine().DestroyImmediate(&now->GetObject());
    // Looks for Later's OnDestroy straight after the immediate call; IndexOf gives -1 for a line
    // that is not in the log.
    laterDestroyedAt = CallLog::Shared().IndexOf("Later.OnDestroy");
  };
  Frames(1);
  EXPECT_EQ(laterDestroyedAt, -1) << "DestroyImmediate must not flush others' destruction";
  EXPECT_LT(CallLog::Shared().IndexOf("Now.OnDestroy"),
            CallLog::Shared().IndexOf("Actor.LateUpdate"));
  // LateUpdate marks a point after all Updates but before the end of the frame, so the deferred
  // destruction has to be logged behind it.
  EXPECT_GT(CallLog::Shared().IndexOf("Later.OnDestroy"),
            CallLog::Shared().IndexOf("Actor.LateUpdate"));
}

TEST_F(FrameLoopTest, AFailingHookIsLoggedAndTheFrameGoesOn) {
  Create("Broken")->AddComponent<Throwing>();
  Create("Fine")->AddComponent<RecordingComponent>();
  // Broken was created first, so in each frame its exception comes before Fine's turn. Three
  // errors and three Updates of Fine show that neither the frame nor later frames are cut short,
  // and that a failing component keeps being called.
  Frames(3);
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  // The message names the hook, the registered class, the object and the text of the exception,
  // enough to find the culprit in a scene.
  EXPECT_TRUE(log.Contains("Update of Throwing on 'Broken' failed: broken on purpose"));
  EXPECT_EQ(CallLog::Shared().Count("Fine.Update"), 3);
}

TEST_F(FrameLoopTest, ApplicationPauseReachesActiveStartedComponents) {
  Create("Running")->AddComponent<RecordingComponent>();
  auto* off = Create("Off")->AddComponent<RecordingComponent>();
  Frames(1);
  // Off has started but is now inactive, while Unstarted, created next, is active and enabled but
  // has seen no frame. Each lacks one of the two conditions for getting the pause hook.
  off->GetObject().SetActive(false);
  Create("Unstarted")->AddComponent<RecordingComponent>();
  engine.SetApplicationPaused(true);
  engine.SetApplicationPaused(false);
  EXPECT_EQ(CallLog::Shared().Count("Running.OnApplicationPause(true)"), 1);
  EXPECT_EQ(CallLog::Shared().Count("Running.OnApplicationPause(false)"), 1);
  EXPECT_EQ(CallLog::Shared().Count("Off.OnApplicationPause(true)"), 0);
  EXPECT_EQ(CallLog::Shared().Count("Unstarted.OnApplicationPause(true)"), 0);
}

// FixedUpdate counts per frame and what the clocks read inside each hook.
class ClockReader : public Component {
 public:
  // Counts the steps since the last Update. Physics runs before Update within a frame, so each
  // entry in fixedPerFrame belongs to the frame that stores it.
  int fixedThisFrame = 0;
  std::vector<int> fixedPerFrame;
  std::vector<float> fixedDeltas;
  void FixedUpdate() override {
    ++fixedThisFrame;
    // DeltaTime depends on who asks: inside FixedUpdate it is the physics step, not the length of
    // the frame.
    fixedDeltas.push_back(GetEngine().GetTime().DeltaTime());
  }
  void Update() override {
    fixedPerFrame.push_back(fixedThisFrame);
    fixedThisFrame = 0;
  }
};
KELVARON_REGISTER_CLASS(ClockReader, [](auto&) {})

TEST_F(FrameLoopTest, PhysicsStepsEvery002SecondsOfFrameTime) {
  // Each frame now advances the clock by exactly 0.05 s whatever the real time, which makes the
  // step counts below repeatable.
  engine.GetTime().SetFixedFrameTime(0.05f);
  auto* reader = Create("Clock")->AddComponent<ClockReader>();
  Frames(1);  // starts; its FixedUpdates begin with the next frame
  reader->fixedThisFrame = 0;
  reader->fixedPerFrame.clear();
  reader->fixedDeltas.clear();
  // Steps done are the whole multiples of 0.02 s in the elapsed time: 2 after 0.05 s, 5 after
  // 0.10, 7 after 0.15, 10 after 0.20 and 12 after 0.25. The differences after the first frame are
  // 3, 2, 3, 2: the remainder is carried over, not lost.
  Frames(4);
  // 0.05 s frames: 2.5 physics steps a frame on average, never a fraction.
  EXPECT_THAT(reader->fixedPerFrame, ElementsAre(3, 2, 3, 2));
  for (float dt : reader->fixedDeltas) EXPECT_FLOAT_EQ(dt, 0.02f);
  const Time& t = engine.GetTime();
  EXPECT_EQ(t.FrameCount(), 5);
  EXPECT_NEAR(t.TimeSinceStart(), 0.25, 1e-6);
  // Twelve steps of 0.02 s, two of them in the first frame. Fixed time trails frame time by the
  // 0.01 s not yet stepped.
  EXPECT_NEAR(t.FixedTime(), 0.24, 1e-6);
  EXPECT_FLOAT_EQ(t.DeltaTime(), 0.05f);
  EXPECT_GE(t.RealtimeSinceStartup(), 0.0);
  EXPECT_GT(Time::WallClock(), 1.6e9) << "seconds since 1970";

  // The scale applies to game time only: 0.05 s times 0.5 gives 0.025 s, while the unscaled delta
  // keeps the full frame.
  engine.GetTime().SetTimeScale(0.5f);
  Frames(1);
  EXPECT_FLOAT_EQ(t.DeltaTime(), 0.025f);
  EXPECT_FLOAT_EQ(t.UnscaledDeltaTime(), 0.05f);
}

// Needs a process with no other engine alive, since the first check expects no current engine at
// all.
TEST(EngineCurrent, IsTheNewestEngineAliveWhateverOrderEnginesEndIn) {
  EXPECT_EQ(Engine::Current(), nullptr);
  auto first = std::make_unique<Engine>();
  auto second = std::make_unique<Engine>();
  EXPECT_EQ(Engine::Current(), second.get());
  EXPECT_NE(first->RunId(), second->RunId());
  // The older engine ends first, the reverse of the usual nesting. That must not clear or change
  // the current engine, which is still the newer one.
  first.reset();
  EXPECT_EQ(Engine::Current(), second.get());
  second.reset();
  EXPECT_EQ(Engine::Current(), nullptr);
}

TEST(EngineRandom, SameSeedSameNumbersAndRangesHold) {
  Random a(7), b(7);
  for (int i = 0; i < 100; ++i) {
    float v = a.Value();
    EXPECT_EQ(v, b.Value());
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    int r = a.Range(3, 6);
    // b makes the same draws in the same order as a, though their results are ignored, so that
    // both generators are in step when the next Value is compared.
    b.Range(3, 6);
    EXPECT_GE(r, 3);
    EXPECT_LT(r, 6) << "the integer range excludes its maximum";
    EXPECT_NEAR(glm::length(a.OnUnitSphere()), 1.0f, 1e-5f);
    b.OnUnitSphere();
  }
  // An empty range returns its bound, although the maximum is otherwise excluded.
  EXPECT_EQ(a.Range(5, 5), 5);
  // Seeding again rewinds the sequence: after hundreds of draws a gives the same first number as a
  // fresh generator with that seed.
  a.Seed(7);
  Random c(7);
  EXPECT_EQ(a.Value(), c.Value());
}

TEST(EngineInput, PressedAndReleasedLastOneFrameAndEndedTouchesGo) {
  Input input;
  input.PressKey("Space");
  Touch t;
  t.phase = TouchPhase::Ended;
  input.AddTouch(t);
  Touch held;
  held.fingerId = 1;
  held.phase = TouchPhase::Moved;
  input.AddTouch(held);
  // A press is visible at once, before any BeginFrame, and an ended touch still counts so that the
  // current frame can react to it.
  EXPECT_TRUE(input.GetKeyDown("Space"));
  EXPECT_EQ(input.TouchCount(), 2);
  // Moves on to the next frame: the key stays held but is no longer newly pressed, the ended touch
  // is removed, and a touch without new movement turns from Moved to Stationary. The held touch
  // shifts from index 1 to 0, so fingerId and not the index identifies it.
  input.BeginFrame();
  EXPECT_TRUE(input.GetKey("Space"));
  EXPECT_FALSE(input.GetKeyDown("Space"));
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
  input.ReleaseKey("Space");
  EXPECT_TRUE(input.GetKeyUp("Space"));
  EXPECT_FALSE(input.GetKey("Space"));
}

}  // namespace
}  // namespace kelvaron
