// Timed sequences on the engine: where each wait ends within the frame, the first step at once,
// nesting and waiting for another sequence, stopping by handle, by name and from inside, and the
// end of a destroyed or deactivated component's sequences.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/sequence.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron {
namespace {

using ::testing::ElementsAre;

// Runs coroutine sequences on an engine stepped frame by frame and records what happens as lines
// in one trace. A tracer component adds a line at its frame callbacks and the sequences add theirs
// in between, so the order of lines shows where a wait ended. Handles tell whether a sequence
// still runs, and counters held by guards inside the coroutines tell whether its frame was
// destroyed. Sequences get the trace and counters as raw pointers, so both must outlive them. The
// last test drives the scheduler directly, without an engine.
struct Trace {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
};

// Marks the frame points in the trace, so that a sequence's lines show where it woke.
class Tracer : public Component {
 public:
  // Must be set before the next frame runs, because the callbacks use it unchecked.
  Trace* trace = nullptr;
  void FixedUpdate() override { trace->Add("FixedUpdate"); }
  void Update() override { trace->Add("Update"); }
  void LateUpdate() override { trace->Add("LateUpdate"); }
};
KELVARON_REGISTER_CLASS(Tracer, [](auto&) {})

// Counts live coroutine frames: a stopped sequence's locals must be destroyed.
struct Alive {
  // Borrowed from the test. Keep the guard as a single local: a copy would count down without
  // having counted up.
  int* count;
  explicit Alive(int* c) : count(c) { ++*count; }
  ~Alive() { --*count; }
};

// Passes through the kinds of wait in turn and leaves a line after each, so the trace shows the
// point of the frame at which each one ended.
Sequence Waits(Trace* t) {
  t->Add("first step");
  co_await NextFrame{};
  t->Add("after NextFrame");
  co_yield 42;  // a plain value waits one frame too
  t->Add("after yield");
  co_await EndOfFrame{};
  t->Add("after EndOfFrame");
  co_await PhysicsStep{};
  t->Add("after PhysicsStep");
}

// Has no exit of its own, so it ends when its frame is destroyed, which runs the guard's
// destructor. The name is taken by value because the coroutine frame then keeps a copy; a
// reference to the caller's temporary would dangle after the first wait.
Sequence Forever(Trace* t, std::string name, int* alive) {
  Alive guard(alive);
  for (int i = 0;; ++i) {
    t->Add(name + " " + std::to_string(i));
    co_await NextFrame{};
  }
}

// Fails after a wait, when the parent is already suspended on it, so the exception has to reach
// the parent through a later resume.
Sequence Child(Trace* t, bool fail) {
  t->Add("child starts");
  co_await NextFrame{};
  if (fail) throw std::runtime_error("child broke");
  t->Add("child ends");
}

Sequence Parent(Trace* t, bool childFails) {
  t->Add("parent starts");
  // Starts the child within this step. If the child throws, the exception comes out here and the
  // lines below are skipped.
  co_await Child(t, childFails);
  t->Add("parent resumes");
  co_await NextFrame{};
  t->Add("parent ends");
}

Sequence AwaitHandle(Trace* t, SequenceHandle other) {
  co_await other;
  t->Add("other ended");
}

// Records the number of the frame it woke in, which the test compares with the frame count at the
// start.
Sequence CountSeconds(Trace* t, Engine* e, double seconds) {
  co_await Seconds{seconds};
  t->Add("woke at frame " + std::to_string(e->GetTime().FrameCount()));
}

class SequenceTest : public testing::EngineFixture {
 protected:
  SequenceTest() {
    tracer = Create("Tracer")->AddComponent<Tracer>();
    // Set before the first frame, whose callbacks already write to it. That frame's lines are then
    // cleared, so a test starts with an empty trace.
    tracer->trace = &trace;
    Frames(1);
    trace.lines.clear();
  }
  Trace trace;
  Tracer* tracer = nullptr;
};

TEST_F(SequenceTest, EachWaitEndsAtItsPointOfTheFrameAndTheFirstStepRunsAtOnce) {
  SequenceHandle h = tracer->StartSequence(Waits(&trace));
  EXPECT_THAT(trace.lines, ElementsAre("first step")) << "inside the call that starts it";
  EXPECT_TRUE(h.Running());
  Frames(3);
  EXPECT_THAT(trace.lines,
              ElementsAre("first step",
                          // frame 1: next-frame waits end between Update and LateUpdate
                          "FixedUpdate", "Update", "after NextFrame", "LateUpdate",
                          // frame 2: the yield's frame; end of frame after LateUpdate
                          "FixedUpdate", "Update", "after yield", "LateUpdate", "after EndOfFrame",
                          // frame 3: right after the physics step
                          "FixedUpdate", "after PhysicsStep", "Update", "LateUpdate"));
  EXPECT_FALSE(h.Running());
  EXPECT_FALSE(h) << "a handle stays usable after its sequence ended";
}

TEST_F(SequenceTest, PhysicsStepWaitsEndAfterEveryStepOfAFrame) {
  engine.GetTime().SetFixedFrameTime(0.06f);  // three physics steps per frame
  int alive = 0;
  // A static member function takes its pointers as parameters, which are copied into the coroutine
  // frame. A capturing lambda would keep them in the closure, which has to outlive the coroutine.
  struct Counter {
    static Sequence Run(int* steps, int* alive) {
      Alive guard(alive);
      while (true) {
        co_await PhysicsStep{};
        ++*steps;
      }
    }
  };
  int steps = 0;
  tracer->StartSequence(Counter::Run(&steps, &alive));
  Frames(2);
  // Two frames of three steps each. Waiting again right after a step ends at the next step, not at
  // the next frame.
  EXPECT_EQ(steps, 6);
  // Ended here, while the counters it writes to still exist.
  tracer->StopAllSequences();
  EXPECT_EQ(alive, 0);
}

TEST_F(SequenceTest, SecondsOfFrameTimeEndOnTheFrameTheyAddUpTo) {
  // With 0.02 s frames these take 1, 1, 5 and 50 frames; a wait of zero still costs one.
  for (double s : {0.0, 0.02, 0.1, 1.0}) {
    trace.lines.clear();
    const auto start = engine.GetTime().FrameCount();
    tracer->StartSequence(CountSeconds(&trace, &engine, s));
    // Longer than the longest wait of 50 frames, so each sequence has time to wake.
    Frames(60);
    // 0.02 s frames: n frames of waiting for n * 0.02 s, and never less than one frame.
    const long expected = start + std::max<long>(1, std::lround(s / 0.02));
    EXPECT_THAT(trace.lines, ::testing::Contains("woke at frame " + std::to_string(expected)))
        << s << " s";
  }
}

TEST_F(SequenceTest, ANestedSequenceStartsAtOnceAndItsParentGoesOnInTheSameCallWhenItEnds) {
  SequenceHandle h = tracer->StartSequence(Parent(&trace, false));
  EXPECT_THAT(trace.lines, ElementsAre("parent starts", "child starts"));
  Frames(1);
  // The child's end and the parent's next line fall between the same Update and LateUpdate, so
  // nesting costs the parent no extra frame.
  EXPECT_THAT(trace.lines, ElementsAre("parent starts", "child starts", "FixedUpdate", "Update",
                                       "child ends", "parent resumes", "LateUpdate"));
  Frames(1);
  EXPECT_EQ(trace.lines.back(), "LateUpdate");
  // The parent began this wait during the previous frame, so it ends in this one, just before
  // LateUpdate.
  EXPECT_EQ(trace.lines[trace.lines.size() - 2], "parent ends");
  EXPECT_FALSE(h.Running());
}

TEST_F(SequenceTest, AFailingNestedSequenceEndsItsParentWithOneError) {
  SequenceHandle h = tracer->StartSequence(Parent(&trace, true), "broken");
  // The child throws in the first frame; the second would show a parent that wrongly went on.
  Frames(2);
  EXPECT_FALSE(h.Running());
  // One error for the whole chain, under the name of the outer sequence; the child does not log
  // its own.
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("Sequence 'broken' failed: child broke"));
  EXPECT_THAT(trace.lines, ::testing::Not(::testing::Contains("parent resumes")));
}

TEST_F(SequenceTest, WaitingForAnotherSequenceEndsWhenItEndsOrAtOnceIfItHasEnded) {
  int alive = 0;
  SequenceHandle other = tracer->StartSequence(Forever(&trace, "other", &alive));
  SequenceHandle waiter = tracer->StartSequence(AwaitHandle(&trace, other));
  Frames(2);
  EXPECT_TRUE(waiter.Running());
  // Being stopped counts as ending, so the waiter is released although the other sequence never
  // finished by itself.
  tracer->StopSequence(other);
  Frames(1);
  EXPECT_FALSE(waiter.Running());
  EXPECT_THAT(trace.lines, ::testing::Contains("other ended"));

  trace.lines.clear();
  // Waiting on an ended handle does not suspend, so the sequence runs to its end inside
  // StartSequence.
  SequenceHandle late = tracer->StartSequence(AwaitHandle(&trace, other));
  EXPECT_THAT(trace.lines, ElementsAre("other ended")) << "no wait for what has already ended";
  EXPECT_FALSE(late.Running());
}

TEST_F(SequenceTest, StoppingByHandleAndByNameEndsOnlyThoseAndDestroysTheirFrames) {
  int alive = 0;
  Tracer* other = Create("Other")->AddComponent<Tracer>();
  other->trace = &trace;
  // Names need not be unique: two sequences of this component and one of another share this one.
  SequenceHandle a = tracer->StartSequence(Forever(&trace, "a", &alive), "blink");
  SequenceHandle b = tracer->StartSequence(Forever(&trace, "b", &alive), "blink");
  SequenceHandle c = tracer->StartSequence(Forever(&trace, "c", &alive), "walk");
  SequenceHandle d = other->StartSequence(Forever(&trace, "d", &alive), "blink");
  // First steps run inside StartSequence, so all four guards exist before any frame has passed.
  EXPECT_EQ(alive, 4);
  tracer->StopSequence("blink");
  EXPECT_FALSE(a.Running());
  EXPECT_FALSE(b.Running());
  EXPECT_TRUE(c.Running());
  EXPECT_TRUE(d.Running()) << "stopping by name stops the component's own sequences only";
  EXPECT_EQ(alive, 2) << "the stopped sequences' frames are gone";
  tracer->StopSequence(c);
  EXPECT_FALSE(c.Running());
  other->StopAllSequences();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(engine.Sequences().RunningCount(), 0u);
}

// The name must be known before the first step runs, or this stop would find nothing. A running
// coroutine's frame cannot be destroyed under it, so the step goes on to its next wait and ends
// there.
Sequence StopsItself(Component* owner, Trace* t) {
  t->Add("before stop");
  owner->StopSequence("self");
  t->Add("the step goes on to its next wait");
  co_await NextFrame{};
  t->Add("never");
}

// Stops itself from a step resumed during a frame, not from the one run by StartSequence. The
// guard shows that its frame is destroyed there too.
Sequence StopsItselfLater(Component* owner, Trace* t, int* alive) {
  Alive guard(alive);
  co_await NextFrame{};
  owner->StopSequence("later");
  co_await NextFrame{};
  t->Add("never");
}

TEST_F(SequenceTest, ASequenceCanStopItselfInItsFirstStepOrLater) {
  SequenceHandle h = tracer->StartSequence(StopsItself(tracer, &trace), "self");
  EXPECT_FALSE(h.Running());
  int alive = 0;
  SequenceHandle later = tracer->StartSequence(StopsItselfLater(tracer, &trace, &alive), "later");
  Frames(3);
  EXPECT_FALSE(later.Running());
  EXPECT_EQ(alive, 0);
  EXPECT_THAT(trace.lines, ::testing::Not(::testing::Contains("never")));
  EXPECT_THAT(trace.lines, ::testing::Contains("the step goes on to its next wait"));
}

// waitFirst picks the case: true asks for destruction during a frame, where it is deferred, and
// false asks in the first step, outside a frame, where it is immediate.
Sequence DestroysItsOwner(Component* owner, Trace* t, int* alive, bool waitFirst) {
  Alive guard(alive);
  if (waitFirst) co_await NextFrame{};
  // The owner may be gone after this call, so the lines below use just the trace, through a
  // pointer held in the coroutine frame.
  owner->GetEngine().Destroy(&owner->GetObject());
  t->Add("destroy asked");
  co_await NextFrame{};
  t->Add("never");
}

TEST_F(SequenceTest, ADestroyedComponentsSequencesEndEvenWhenTheyDestroyedIt) {
  int alive = 0;
  Tracer* doomed = Create("Doomed")->AddComponent<Tracer>();
  doomed->trace = &trace;
  // A bystander on the same component, which must end along with the sequence that asks for the
  // destruction.
  SequenceHandle plain = doomed->StartSequence(Forever(&trace, "plain", &alive));
  SequenceHandle inFrame = doomed->StartSequence(DestroysItsOwner(doomed, &trace, &alive, true));
  Frames(1);  // destroyed from its own sequence during the frame, gone at its end
  EXPECT_FALSE(plain.Running());
  EXPECT_FALSE(inFrame.Running());
  EXPECT_EQ(alive, 0);

  // Outside a frame destruction is immediate, even from the first step of the owner's sequence.
  Tracer* now = Create("Now")->AddComponent<Tracer>();
  now->trace = &trace;
  // The raw pointer dangles once the component is destroyed; the Ref turns false and can still be
  // tested.
  Ref<Tracer> ref = now;
  SequenceHandle h = now->StartSequence(DestroysItsOwner(now, &trace, &alive, false));
  EXPECT_FALSE(h.Running());
  EXPECT_FALSE(ref);
  EXPECT_EQ(alive, 0);
  // Two more frames give a leftover wait the chance to resume wrongly.
  Frames(2);
  EXPECT_THAT(trace.lines, ::testing::Not(::testing::Contains("never")));
}

TEST_F(SequenceTest, DeactivatingTheObjectEndsSequencesButDisablingTheComponentDoesNot) {
  int alive = 0;
  SequenceHandle h = tracer->StartSequence(Forever(&trace, "x", &alive));
  tracer->SetEnabled(false);
  Frames(1);
  EXPECT_TRUE(h.Running());
  EXPECT_THAT(trace.lines, ::testing::Contains("x 1")) << "a disabled component's sequence runs on";
  tracer->SetEnabled(true);
  tracer->GetObject().SetActive(false);
  // Deactivation ends the sequence within the call, without waiting for a frame.
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(alive, 0);

  // Starting on an inactive object gives a handle that is not running and a log entry, and leaves
  // no coroutine frame alive.
  SequenceHandle refused = tracer->StartSequence(Forever(&trace, "y", &alive), "y");
  EXPECT_FALSE(refused.Running());
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(log.Contains("Sequence 'y' could not be started"));
}

TEST(SequenceScheduler, RunsWithoutAnEngineAndEndsFramesOnDestruction) {
  int alive = 0;
  Trace trace;
  {
    // The inner scope destroys the scheduler while the counter and trace still exist, since the
    // guard's destructor writes to the counter.
    SequenceScheduler scheduler;
    // The owner is a plain int, because the scheduler needs just an address to group sequences by.
    int owner = 0;
    SequenceHandle h = scheduler.Start(Forever(&trace, "s", &alive), &owner, "s");
    scheduler.BeginFrame(1, 0.02);
    // "s 0" came from Start itself, so one round of frame waits adds exactly "s 1".
    scheduler.ResumeFrameWaits();
    EXPECT_THAT(trace.lines, ElementsAre("s 0", "s 1"));
    EXPECT_EQ(scheduler.RunningCount(&owner), 1u);
    EXPECT_TRUE(h.Running());
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace kelvaron
