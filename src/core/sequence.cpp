#include "core/sequence.hpp"

#include <algorithm>
#include <exception>

#include "core/log.hpp"

namespace kelvaron {

// Frame-clock waits end a hair early rather than a frame late: 50 frames of 0.02 s sum to a little
// less than 1 s in floating point, and a one-second wait should still end on the 50th frame.
constexpr double kSecondsTolerance = 1e-6;
constexpr std::size_t kPrefetchAhead = 8;

struct SequenceHandle::State {
  bool running = true;
};

struct SequenceScheduler::Entry {
  const void* owner = nullptr;
  std::string name;
  Sequence::Handle root;
  Sequence::Handle top;  // innermost nested sequence, the one that waits
  std::shared_ptr<SequenceHandle::State> state;
  std::int64_t waitFrame = 0;
  double wakeTime = 0;
  bool stopped = false;
};

bool SequenceHandle::Running() const {
  return _state && _state->running;
}

SequenceScheduler::~SequenceScheduler() {
  auto owners = std::move(_byOwner);
  for (auto& [owner, entries] : owners)
    for (auto& e : entries) Finish(e);
  for (auto frame : _deferredFrames) frame.destroy();
}

SequenceHandle SequenceScheduler::Start(Sequence sequence, const void* owner, std::string name) {
  auto state = std::make_shared<SequenceHandle::State>();
  if (!sequence.Valid()) {
    state->running = false;
    return SequenceHandle(state);
  }
  auto entry = std::make_shared<Entry>();
  entry->owner = owner;
  entry->name = std::move(name);
  entry->root = sequence.Release();
  entry->top = entry->root;
  entry->state = state;
  _byOwner[owner].push_back(entry);
  Enter();
  Drive(entry);
  Leave();
  return SequenceHandle(state);
}

// Resumes the innermost sequence and follows nesting: a nested sequence's first step runs at once,
// and a finished nested sequence hands control back to its parent in the same call.
void SequenceScheduler::Drive(EntryPtr entry) {
  Entry& e = *entry;
  while (!e.stopped) {
    Sequence::Handle current = e.top;
    current.resume();
    if (e.stopped) return;
    auto& promise = current.promise();
    if (current.done()) {
      if (promise.parent) {
        e.top = promise.parent;
        continue;
      }
      if (promise.error) {
        try {
          std::rethrow_exception(promise.error);
        } catch (const std::exception& ex) {
          Log::Error("Sequence '" + e.name + "' failed: " + ex.what());
        } catch (...) {
          Log::Error("Sequence '" + e.name + "' failed");
        }
      }
      Finish(entry);
      return;
    }
    if (promise.wait == SequenceWait::Nested) {
      promise.child.promise().parent = current;
      e.top = promise.child;
      continue;
    }
    e.waitFrame = _frame;
    if (promise.wait == SequenceWait::Seconds) e.wakeTime = _now + promise.seconds;
    Enqueue(std::move(entry), promise.wait);
    return;
  }
}

void SequenceScheduler::Enqueue(EntryPtr entry, SequenceWait wait) {
  switch (wait) {
    case SequenceWait::PhysicsStep:
      _physicsQueue.push_back(std::move(entry));
      break;
    case SequenceWait::EndOfFrame:
      _endOfFrameQueue.push_back(std::move(entry));
      break;
    default:
      _frameQueue.push_back(std::move(entry));
      break;
  }
}

bool SequenceScheduler::FrameWaitOver(const Entry& e) const {
  const auto& promise = e.top.promise();
  switch (promise.wait) {
    case SequenceWait::Seconds:
      return e.waitFrame < _frame && _now + kSecondsTolerance >= e.wakeTime;
    case SequenceWait::Handle:
      return !promise.awaited.Running();
    default:
      return e.waitFrame < _frame;
  }
}

// Only sequences that were waiting when the pass began are resumed, so one that starts or waits
// again during the pass runs at the next such point.
void SequenceScheduler::ResumeQueue(Queue& queue, bool frameWaits) {
  Queue waiting;
  waiting.swap(queue);
  queue.reserve(waiting.size());
  Enter();
  const std::size_t count = waiting.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Entries and coroutine frames are scattered over the heap: ask for the ones a few places
    // ahead (the frame's address needs its entry, asked for earlier) while this one runs.
    if (i + 2 * kPrefetchAhead < count) __builtin_prefetch(waiting[i + 2 * kPrefetchAhead].get());
    if (i + kPrefetchAhead < count) __builtin_prefetch(waiting[i + kPrefetchAhead]->top.address());
    EntryPtr& e = waiting[i];
    if (e->stopped) continue;
    if (frameWaits && !FrameWaitOver(*e)) {
      queue.push_back(std::move(e));
      continue;
    }
    Drive(std::move(e));
  }
  Leave();
}

void SequenceScheduler::ResumeAfterPhysicsStep() {
  ResumeQueue(_physicsQueue, false);
}
void SequenceScheduler::ResumeFrameWaits() {
  ResumeQueue(_frameQueue, true);
}
void SequenceScheduler::ResumeEndOfFrame() {
  ResumeQueue(_endOfFrameQueue, false);
}

void SequenceScheduler::Stop(const SequenceHandle& handle) {
  if (!handle.Running()) return;
  for (auto& [owner, entries] : _byOwner)
    for (auto& e : entries)
      if (e->state == handle._state) {
        Finish(e);  // by value: the entry outlives its removal from the list
        return;
      }
}

void SequenceScheduler::Stop(const void* owner, const std::string& name) {
  auto it = _byOwner.find(owner);
  if (it == _byOwner.end()) return;
  std::vector<EntryPtr> matching;
  for (auto& e : it->second)
    if (e->name == name) matching.push_back(e);
  for (auto& e : matching) Finish(e);
}

void SequenceScheduler::StopAll(const void* owner) {
  auto it = _byOwner.find(owner);
  if (it == _byOwner.end()) return;
  std::vector<EntryPtr> entries = std::move(it->second);
  _byOwner.erase(it);
  for (auto& e : entries) Finish(e);
}

// Ends a sequence: its handle reports not running from now on, and its frames are destroyed now or,
// while a step executes (possibly this very sequence's), once none does. The entry itself may still
// sit in a wait queue; the queue drops it when it next looks.
void SequenceScheduler::Finish(EntryPtr entry) {
  Entry& e = *entry;
  if (e.stopped) return;
  e.stopped = true;
  e.state->running = false;
  auto it = _byOwner.find(e.owner);
  if (it != _byOwner.end()) {
    std::erase_if(it->second, [&e](const EntryPtr& p) { return p.get() == &e; });
    if (it->second.empty()) _byOwner.erase(it);
  }
  Enter();
  if (e.root) _deferredFrames.push_back(e.root);
  e.root = {};
  e.top = {};
  Leave();
}

void SequenceScheduler::Leave() {
  if (--_depth > 0) return;
  // Destroying a frame runs the destructors of its locals, which may stop further sequences; those
  // are queued here too and destroyed in the same loop.
  ++_depth;
  while (!_deferredFrames.empty()) {
    Sequence::Handle frame = _deferredFrames.back();
    _deferredFrames.pop_back();
    frame.destroy();
  }
  --_depth;
}

std::size_t SequenceScheduler::RunningCount() const {
  std::size_t n = 0;
  for (auto& [owner, entries] : _byOwner) n += entries.size();
  return n;
}

std::size_t SequenceScheduler::RunningCount(const void* owner) const {
  auto it = _byOwner.find(owner);
  return it == _byOwner.end() ? 0 : it->second.size();
}

}  // namespace kelvaron
