#pragma once
// Timed sequences: routines that run across frames, written as C++20 coroutines.
//
//   Sequence Blink(Light& light) {
//     while (true) {
//       light.SetEnabled(!light.Enabled());
//       co_await Seconds{0.5};
//     }
//   }
//
// A sequence may wait for the next frame (`co_await NextFrame{}`, or `co_yield` of any value), for
// the end of the frame, for the next physics step, for a number of seconds of frame time, for a
// nested sequence (`co_await Other()`: its first step runs at once, and the caller goes on in the
// same call once it ends) or for a sequence already started elsewhere (`co_await handle`; no wait
// when it has already ended). A `SequenceScheduler` owns the running sequences and resumes them at
// the points of the frame where their waits end; the first step of a started sequence runs inside
// the call that starts it.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvaron {

struct NextFrame {};
struct EndOfFrame {};
struct PhysicsStep {};
struct Seconds {
  double seconds = 0;
};

enum class SequenceWait { NextFrame, EndOfFrame, PhysicsStep, Seconds, Nested, Handle };

class SequenceScheduler;

// Identifies a started sequence; stays valid (and reports not running) after the sequence ends.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  bool Running() const;
  explicit operator bool() const { return Running(); }
  friend bool operator==(const SequenceHandle&, const SequenceHandle&) = default;

 private:
  friend class SequenceScheduler;
  struct State;
  explicit SequenceHandle(std::shared_ptr<State> state) : _state(std::move(state)) {}
  std::shared_ptr<State> _state;
};

class [[nodiscard]] Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    bool ready = false;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };

  // Owns the nested sequence's frame while the parent waits for it.
  struct NestedAwaiter {
    Handle child;
    explicit NestedAwaiter(Handle h) : child(h) {}
    NestedAwaiter(NestedAwaiter&& o) noexcept : child(std::exchange(o.child, {})) {}
    NestedAwaiter(const NestedAwaiter&) = delete;
    ~NestedAwaiter() {
      if (child) child.destroy();
    }
    bool await_ready() const noexcept { return !child; }
    void await_suspend(Handle parent) noexcept;
    void await_resume() const;
  };

  struct promise_type {
    SequenceWait wait = SequenceWait::NextFrame;
    double seconds = 0;
    Handle child;
    Handle parent;
    SequenceHandle awaited;
    std::exception_ptr error;

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    WaitAwaiter await_transform(NextFrame) { return Set(SequenceWait::NextFrame); }
    WaitAwaiter await_transform(EndOfFrame) { return Set(SequenceWait::EndOfFrame); }
    WaitAwaiter await_transform(PhysicsStep) { return Set(SequenceWait::PhysicsStep); }
    WaitAwaiter await_transform(Seconds s) {
      seconds = s.seconds;
      return Set(SequenceWait::Seconds);
    }
    WaitAwaiter await_transform(SequenceHandle h) {
      bool ended = !h.Running();
      awaited = std::move(h);
      WaitAwaiter w = Set(SequenceWait::Handle);
      w.ready = ended;
      return w;
    }
    NestedAwaiter await_transform(Sequence&& nested) { return NestedAwaiter(nested.Release()); }
    // A plain yielded value waits one frame.
    template <typename T>
    WaitAwaiter yield_value(T&&) {
      return Set(SequenceWait::NextFrame);
    }

   private:
    WaitAwaiter Set(SequenceWait w) {
      wait = w;
      return WaitAwaiter{};
    }
  };

  Sequence() = default;
  Sequence(Sequence&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      _handle = std::exchange(o._handle, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  bool Valid() const { return static_cast<bool>(_handle); }

 private:
  friend class SequenceScheduler;
  explicit Sequence(Handle h) : _handle(h) {}
  Handle Release() { return std::exchange(_handle, {}); }
  void Reset() {
    if (_handle) _handle.destroy();
    _handle = {};
  }
  Handle _handle;
};

inline void Sequence::NestedAwaiter::await_suspend(Handle parent) noexcept {
  parent.promise().wait = SequenceWait::Nested;
  parent.promise().child = child;
}

inline void Sequence::NestedAwaiter::await_resume() const {
  if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

// Runs sequences for their owners (components). Owners are opaque keys.
class SequenceScheduler {
 public:
  SequenceScheduler() = default;
  ~SequenceScheduler();
  SequenceScheduler(const SequenceScheduler&) = delete;
  SequenceScheduler& operator=(const SequenceScheduler&) = delete;

  // Runs the first step at once; returns a handle that reports whether it still runs.
  SequenceHandle Start(Sequence sequence, const void* owner, std::string name = {});
  // Stopped sequences report not running at once; their frames are released as soon as no
  // sequence step is executing (a sequence may stop itself).
  void Stop(const SequenceHandle& handle);
  void Stop(const void* owner, const std::string& name);
  void StopAll(const void* owner);

  // The points of the frame. `now` is the frame clock in seconds; `frame` counts frames.
  void BeginFrame(std::int64_t frame, double now) {
    _frame = frame;
    _now = now;
  }
  void ResumeAfterPhysicsStep();
  void ResumeFrameWaits();  // next-frame, seconds and sequence waits
  void ResumeEndOfFrame();

  std::size_t RunningCount() const;
  std::size_t RunningCount(const void* owner) const;
  double Now() const { return _now; }
  // True while a sequence step executes (directly or through a nested start).
  bool Executing() const { return _depth > 0; }

 private:
  struct Entry;
  using EntryPtr = std::shared_ptr<Entry>;
  // Sequences waiting for one point of the frame, in the order they started waiting.
  using Queue = std::vector<EntryPtr>;

  void Drive(EntryPtr entry);
  void Enqueue(EntryPtr entry, SequenceWait wait);
  bool FrameWaitOver(const Entry& entry) const;
  void ResumeQueue(Queue& queue, bool frameWaits);
  void Finish(EntryPtr entry);
  void Enter() { ++_depth; }
  void Leave();

  std::unordered_map<const void*, std::vector<EntryPtr>> _byOwner;
  Queue _physicsQueue, _frameQueue, _endOfFrameQueue;
  std::vector<Sequence::Handle> _deferredFrames;  // stopped while a step executed
  std::int64_t _frame = 0;
  double _now = 0;
  int _depth = 0;
};

}  // namespace kelvaron
