#include "core/sequence.hpp"

#include <algorithm>
#include <exception>

#include "core/log.hpp"

namespace kelvaron {

bool SequenceHandle::Running() const { return alive_ && *alive_; }

SequenceScheduler::~SequenceScheduler() {
  for (auto& e : entries_) Finish(*e);
}

SequenceHandle SequenceScheduler::Start(Sequence sequence, const void* owner, std::string name) {
  auto alive = std::make_shared<bool>(true);
  if (!sequence.Valid()) {
    *alive = false;
    return SequenceHandle(alive);
  }
  auto entry = std::make_unique<Entry>();
  entry->owner = owner;
  entry->name = std::move(name);
  entry->root = sequence.Release();
  entry->top = entry->root;
  entry->alive = alive;
  Entry& ref = *entry;
  entries_.push_back(std::move(entry));
  Drive(ref);
  Collect();
  return SequenceHandle(alive);
}

// Resumes the innermost sequence and follows nesting: a nested sequence's first step runs at once,
// and a finished nested sequence hands control back to its parent in the same call.
void SequenceScheduler::Drive(Entry& entry) {
  ++driving_;
  while (!entry.stopped) {
    Sequence::Handle current = entry.top;
    current.resume();
    if (entry.stopped) break;
    auto& promise = current.promise();
    if (current.done()) {
      if (promise.error && !promise.parent) {
        try {
          std::rethrow_exception(promise.error);
        } catch (const std::exception& ex) {
          Log::Error(std::string("Sequence '") + entry.name + "' failed: " + ex.what());
        } catch (...) {
          Log::Error(std::string("Sequence '") + entry.name + "' failed");
        }
      }
      if (!promise.parent) {
        entry.stopped = true;
        break;
      }
      entry.top = promise.parent;
      continue;
    }
    if (promise.wait == SequenceWait::Nested) {
      promise.child.promise().parent = current;
      entry.top = promise.child;
      continue;
    }
    entry.waitFrame = frame_;
    if (promise.wait == SequenceWait::Seconds) entry.wakeTime = now_ + promise.seconds;
    break;
  }
  --driving_;
}

bool SequenceScheduler::Ready(const Entry& entry, SequenceWait phase) const {
  if (entry.stopped) return false;
  const auto& promise = entry.top.promise();
  switch (promise.wait) {
    case SequenceWait::NextFrame:
      return phase == SequenceWait::NextFrame && entry.waitFrame < frame_;
    case SequenceWait::Seconds:
      return phase == SequenceWait::NextFrame && entry.waitFrame < frame_ &&
             now_ >= entry.wakeTime;
    case SequenceWait::Handle:
      return phase == SequenceWait::NextFrame && !promise.awaited.Running();
    case SequenceWait::EndOfFrame:
      return phase == SequenceWait::EndOfFrame;
    case SequenceWait::PhysicsStep:
      return phase == SequenceWait::PhysicsStep;
    case SequenceWait::Nested:
      return false;
  }
  return false;
}

// Only sequences that were waiting when the pass began are resumed, so one that starts or waits
// again during the pass runs at the next such point.
void SequenceScheduler::ResumePhase(SequenceWait phase) {
  std::vector<Entry*> ready;
  for (auto& e : entries_)
    if (Ready(*e, phase)) ready.push_back(e.get());
  for (Entry* e : ready)
    if (!e->stopped) Drive(*e);
  Collect();
}

void SequenceScheduler::ResumeAfterPhysicsStep() { ResumePhase(SequenceWait::PhysicsStep); }
void SequenceScheduler::ResumeFrameWaits() { ResumePhase(SequenceWait::NextFrame); }
void SequenceScheduler::ResumeEndOfFrame() { ResumePhase(SequenceWait::EndOfFrame); }

void SequenceScheduler::Stop(const SequenceHandle& handle) {
  for (auto& e : entries_)
    if (e->alive == handle.alive_) e->stopped = true;
  Collect();
}

void SequenceScheduler::Stop(const void* owner, const std::string& name) {
  for (auto& e : entries_)
    if (e->owner == owner && e->name == name) e->stopped = true;
  Collect();
}

void SequenceScheduler::StopAll(const void* owner) {
  for (auto& e : entries_)
    if (e->owner == owner) e->stopped = true;
  Collect();
}

void SequenceScheduler::Finish(Entry& entry) {
  *entry.alive = false;
  if (entry.root) entry.root.destroy();
  entry.root = {};
  entry.top = {};
}

// Frames of stopped sequences are destroyed only when no sequence is executing, since a sequence may
// stop itself (or the one that resumed it) from inside its own step.
void SequenceScheduler::Collect() {
  if (driving_ > 0) return;
  std::vector<std::unique_ptr<Entry>> done;
  for (auto& e : entries_)
    if (e->stopped) done.push_back(std::move(e));
  std::erase(entries_, nullptr);
  for (auto& e : done) Finish(*e);
}

std::size_t SequenceScheduler::RunningCount() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->stopped; }));
}

std::size_t SequenceScheduler::RunningCount(const void* owner) const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [owner](const auto& e) {
    return !e->stopped && e->owner == owner;
  }));
}

}  // namespace kelvaron
